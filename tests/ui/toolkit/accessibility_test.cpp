// Screen readers see role, name and value of the controls.
#include "toolkit/containers.h"
#include "toolkit_test_util.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

namespace {

using AccessibilityTest = ToolkitTest;

// The window is built, given its three controls and flushed before any accessible interface is
// queried, so each query sees the final text, value and picture.
TEST_F(AccessibilityTest, TextButtonAndPictureReportRoleNameAndValue) {
  CQZContentVertical fenster;
  auto* text = new CQZText;
  text->QZ_Text()->SetText(QStringLiteral("Kundennummer"));
  auto* knopf = new CQZButton;
  // The badge count and the picture name sit in braces before the caption; the expectations below
  // want the caption alone as the name and the badge count "4" as the value.
  knopf->SetQZ_Value(QStringLiteral("{BADGE:4}{IP_32_OK}Speichern"));
  auto* bild = new CQZBild;
  bild->QZ_Bild()->SetBild(QStringLiteral("IP_32_HELP"));
  // The casts give the braced list a single element type, QWidget*, so the loop can take it.
  for (QWidget* w : {static_cast<QWidget*>(text), static_cast<QWidget*>(knopf), static_cast<QWidget*>(bild)})
    fenster.QZ_AddChild(w);
  int klicks = 0;
  knopf->SetOnButtonClick([&](CQZButton*) { ++klicks; });
  QZCtrl_Flush();

  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(text);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::StaticText);
  EXPECT_EQ(a->text(QAccessible::Name), "Kundennummer");

  a = QAccessible::queryAccessibleInterface(knopf);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), "Speichern");
  EXPECT_EQ(a->text(QAccessible::Value), "4");
  QAccessibleActionInterface* aktion = a->actionInterface();
  ASSERT_NE(aktion, nullptr);
  ASSERT_TRUE(aktion->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // Triggering the press action through accessibility must reach the same click callback a mouse
  // click would, which the counter shows.
  aktion->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(klicks, 1);

  a = QAccessible::queryAccessibleInterface(bild);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Graphic);
  EXPECT_EQ(a->text(QAccessible::Name), "IP_32_HELP");

  // The window lists its controls as children.
  QAccessibleInterface* f = QAccessible::queryAccessibleInterface(&fenster);
  ASSERT_NE(f, nullptr);
  // One accessible child for each control added above.
  EXPECT_EQ(f->childCount(), 3);
}

}  // namespace
