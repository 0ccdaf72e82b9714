// Program entry. For now it only brings the application up and down cleanly.
#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ORBILOG"));
  QTimer::singleShot(0, &app, &QApplication::quit);
  return app.exec();
}
