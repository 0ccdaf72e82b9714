#pragma once
// Drives a modal dialog from inside its own event loop in offscreen widget tests: the action runs
// once the dialog is the active modal widget. Test code only; UI thread.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <type_traits>

// Runs action on the modal dialog (of type D: any dialog, a message box, one form) as soon as it
// is shown. A dialog the action leaves open is rejected after a few seconds so that a failing
// test ends instead of hanging. The returned flag turns true once the action has run: a test whose
// checks would also hold if no dialog appeared at all (cancel, escape) verifies it.
template <typename D = QDialog>
std::shared_ptr<bool> WhenModal(std::type_identity_t<std::function<void(D *)>> action) {
  auto ran = std::make_shared<bool>(false);
  auto *poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, action, ran] {
    auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    QTimer::singleShot(5000, dialog, [dialog] { dialog->reject(); });
    *ran = true;
    action(dialog);
  });
  poll->start(10);
  return ran;
}

// The text of a named child of the dialog (label, button, check box, ...).
template <typename W = QLabel> QString ChildText(QWidget *parent, const char *name) {
  auto *child = parent->findChild<W *>(QLatin1String(name));
  return child ? child->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Clicks a named push button of the dialog. A missing button fails the running test: otherwise
// the dialog would only be rejected by the time-out and a "nothing changed" check pass unseen.
inline void ClickButton(QWidget *parent, const char *name) {
  auto *button = parent->findChild<QPushButton *>(QLatin1String(name));
  if (!button) {
    QTest::qFail(qPrintable(QStringLiteral("the dialog has no button %1").arg(QLatin1String(name))),
                 __FILE__, __LINE__);
    return;
  }
  button->click();
}
