# Loaded into FlightGear by the acceptance run: prints, with FlightGear's own clock, the events
# the run compares with what ORBILOG recorded (parking brake, engine, wheels on the ground) and
# every line FlightGear writes into its on-screen message log.
var stamp = func {
    sprintf("%02d:%02d:%02d", getprop("/sim/time/utc/hour"), getprop("/sim/time/utc/minute"),
            getprop("/sim/time/utc/second"));
};
var report = func(what) {
    print("ORBILOG-CHECK ", stamp(), " ", sprintf("%.3f", getprop("/sim/time/elapsed-sec")), " ", what);
};

var wrapped = screen.log.write;
screen.log.write = func(msg, r = 1, g = 1, b = 1) {
    report("shown " ~ msg);
    call(wrapped, [msg, r, g, b], me);
};

var wheels = func {
    var n = 0;
    for (var i = 0; i < 3; i += 1)
        if (getprop("/gear/gear[" ~ i ~ "]/wow")) n += 1;
    return n;
};
var on_ground = (wheels() > 0);
var check = func {
    var now = (wheels() > 0);
    if (now != on_ground) {
        on_ground = now;
        report(now ? "ground-contact" : "airborne");
    }
};
setlistener("/sim/model/c172p/brake-parking", func(n) report("brake " ~ n.getValue()), 0, 0);
setlistener("/engines/active-engine/running", func(n) report("engine " ~ n.getValue()), 0, 0);
var timer = maketimer(0, check);
timer.simulatedTime = 1;
timer.start();
report("check loaded");
