/*
 * Gives controls derived from CQZCtrl_Base an interface in Qt's accessibility layer. A factory,
 * installed once, creates a wrapper for each such control. The wrapper reads the control's
 * QZ_Zugang data on every query for role, name, value and whether the control can be pressed. A
 * press action is forwarded to QZ_ZugangDruecken.
 */
#include "toolkit/accessible.h"

#include "toolkit/ctrl_base.h"

#include <QAccessibleWidget>

#include <mutex>

namespace {

class CQZZugang : public QAccessibleWidget {
 public:
  explicit CQZZugang(CQZCtrl_Base* c) : QAccessibleWidget(c, c->QZ_Zugang().rolle) {}

  QAccessible::Role role() const override { return ctrl()->QZ_Zugang().rolle; }

  QString text(QAccessible::Text t) const override {
    const RQZZugang z = ctrl()->QZ_Zugang();
    switch (t) {
      case QAccessible::Name:
        // An empty name falls back to the name Qt gives by default.
        return z.name.isEmpty() ? QAccessibleWidget::text(t) : z.name;
      case QAccessible::Value:
        return z.wert;
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QStringList actionNames() const override {
    QStringList namen = QAccessibleWidget::actionNames();
    // For pressable controls the press action is put first in the list.
    if (ctrl()->QZ_Zugang().druckbar) namen.prepend(pressAction());
    return namen;
  }

  void doAction(const QString& name) override {
    if (name == pressAction() && ctrl()->QZ_Zugang().druckbar) {
      ctrl()->QZ_ZugangDruecken();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  CQZCtrl_Base* ctrl() const { return static_cast<CQZCtrl_Base*>(widget()); }
};

QAccessibleInterface* Fabrik(const QString&, QObject* o) {
  if (auto* c = qobject_cast<CQZCtrl_Base*>(o)) return new CQZZugang(c);
  // Returning null leaves every other object to Qt's remaining factories.
  return nullptr;
}

}  // namespace

void QZ_Accessibility_Installieren() {
  // call_once installs the factory only once, however often and from however many threads this is
  // called.
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(&Fabrik); });
}
