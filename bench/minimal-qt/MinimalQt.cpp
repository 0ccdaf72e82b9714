// The least a Qt program with the main window's display can cost while idle: one window with
// 34 caption labels and 34 value labels (the main window's value labels), and a 100 ms timer that
// writes a new text into every value label, as the main window's refresh does during a flight.
//   orbilog-minimal-qt [LABELS]

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QWidget>
#include <vector>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 34;
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal-qt"));
  auto *grid = new QGridLayout(&window);
  std::vector<QLabel *> values;
  for (int i = 0; i < count; ++i) {
    grid->addWidget(new QLabel(QStringLiteral("Value %1:").arg(i + 1), &window), i % 17,
                    (i / 17) * 2);
    values.push_back(new QLabel(&window));
    grid->addWidget(values.back(), i % 17, (i / 17) * 2 + 1);
  }
  std::int64_t ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    for (int i = 0; i < count; ++i)
      values[static_cast<std::size_t>(i)]->setText(i == 0 ? now : QString::number(ticks * (i + 1)));
  });
  timer.start(100);
  window.show();
  return app.exec();
}
