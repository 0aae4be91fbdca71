/*
 * Builds a fold box: a title button aligned to the top and a content control filling the rest.
 * Clicking the title toggles the value between "1" (open) and "0" (closed), and applying that
 * value swaps the button image and shows or hides the content. Children other than these two are
 * redirected into the content. The frame props call RaenderSetzen whenever the fold margin
 * changes, and the height is the button's height plus, when open, the margin and the content's
 * height.
 */
#include "toolkit/cont_klappbox.h"

#include "toolkit/ui_utils.h"

#include <algorithm>
#include <cmath>

CQZKlappbox::CQZKlappbox(QWidget* parent, CQZCtrl_Base* content, _CQZKlappbox_Frame_Props* frame)
    : CQZCtrl_Base(parent, frame ? frame : new _CQZKlappbox_Frame_Props) {
  // Lets the frame's SetRandAbstand call back into RaenderSetzen; the call at the end of the
  // constructor finds the button and content already there.
  static_cast<_CQZKlappbox_Frame_Props*>(FQZFrame.get())->ParentKlappBox = this;
  FObjKlappButton = new CQZButton;
  CQZCtrl_Base::QZ_AddChild(FObjKlappButton);
  FObjKlappButton->SetQZ_Align(TQZAlign::MostTop);
  FObjKlappButton->setFocusPolicy(Qt::NoFocus);
  FObjKlappButton->SetQZ_TagObject(this);
  FObjKlappButton->SetIgnoreMinHoehe(true);
  FObjKlappButton->SetOnButtonClick([this](CQZButton*) { Umschalten(); });
  FObjKlappButton->QZ_Text()->SetRK_Export(false);
  FObjContent = content ? content : CreateKlappContent();
  CQZCtrl_Base::QZ_AddChild(FObjContent);
  FObjContent->SetQZ_Align(TQZAlign::Client);
  FQZFrame->SetRandAbstand(5);
  // The button gets the style group "Klappbox_Button" and the content gets "Klappbox" (see
  // QZ_SetStyleName).
  QZ_SetStyleName(QStringLiteral("Klappbox"));
  QZ_TeileBenennen();
}

CQZCtrl_Base* CQZKlappbox::CreateKlappContent() { return new CQZContent; }

void CQZKlappbox::QZ_TeileBenennen() {
  // Names are derived only once the box has an object name, e.g. "box" gives "box_klappbt" and
  // "box_klappc".
  if (objectName().isEmpty() || !FObjKlappButton) return;
  FObjKlappButton->setObjectName(objectName() + QStringLiteral("_klappbt"));
  if (FObjContent) FObjContent->setObjectName(objectName() + QStringLiteral("_klappc"));
}

void CQZKlappbox::RaenderSetzen() {
  if (!FObjKlappButton || !FObjContent) return;
  // The fold margin is scaled by the zoom: a margin of 5 at zoom 1.5 gives 7.5 below the button
  // and 7.5 left and right of the content.
  const double m = static_cast<const _CQZKlappbox_Frame_Props*>(FQZFrame.get())->KlappRand() * QZ_Zoom();
  FObjKlappButton->SetQZ_Margins(QMarginsF(0, 0, 0, m));
  FObjContent->SetQZ_Margins(QMarginsF(m, 0, m, 0));
  QZ_NeedResize();
}

void CQZKlappbox::QZ_AddChild(QObject* child) {
  // The button, the content and anything added before the content exists stay on the box itself;
  // everything else goes into the content.
  if (child == FObjKlappButton || child == FObjContent || !FObjContent) {
    CQZCtrl_Base::QZ_AddChild(child);
    return;
  }
  FObjContent->QZ_AddChild(child);
}

void CQZKlappbox::QZ_SetStyleName(const QString& gruppe) {
  CQZCtrl_Base::QZ_SetStyleName(gruppe);
  if (FObjKlappButton) FObjKlappButton->QZ_SetStyleName(gruppe + QStringLiteral("_Button"));
  if (FObjContent) FObjContent->QZ_SetStyleName(gruppe);
}

void CQZKlappbox::SetQZ_Value(const QString& wert) {
  QString s = wert.isEmpty() ? QStringLiteral("1") : wert;
  if (!FObjKlappButton->QZ_Sichtbar()) s = QStringLiteral("1");  // a box without title cannot be closed
  // An unchanged state requests no apply.
  if (s == FKlappZustand) return;
  FKlappZustand = s;
  QZ_NeedApplyChanges();
}

void CQZKlappbox::QZ_ValueApplyChanges() {
  FObjKlappButton->QZ_Bild()->SetBild(FKlappZustand == QLatin1String("0") ? QStringLiteral("IP_32_RESULTSET_UP")
                                                                          : QStringLiteral("IP_32_RESULTSET_DOWN"));
  const bool offen = FKlappZustand == QLatin1String("1");
  // Visibility is touched and a resize requested only when it differs from the state.
  if (FObjContent->QZ_Sichtbar() != offen) {
    FObjContent->SetQZ_Sichtbar(offen);
    QZ_NeedResize();
  }
}

CQZCtrl_Text_Props* CQZKlappbox::QZ_Text() const { return FObjKlappButton->QZ_Text(); }

void CQZKlappbox::SetQZ_Text(const CQZCtrl_Text_Props& werte) {
  FObjKlappButton->QZ_Text()->Assign(werte);
  // An apply is requested only if Assign actually changed the button's text props.
  if (FObjKlappButton->QZ_Text()->GetChanged()) QZ_NeedApplyChanges();
}

void CQZKlappbox::QZ_Text_ApplyChanges() { FObjKlappButton->QZ_ApplyChanges(); }

void CQZKlappbox::Umschalten() {
  const QString neu = FKlappZustand == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
  SetQZ_Value(neu);
  // Resized at once, so that after opening the box can bring itself into view with its new height;
  // the callback runs last.
  QZ_ResizeNow(false);
  if (neu == QLatin1String("1")) QZ_CheckIfChildIsInView(this);
  if (FOnKlappChanged) FOnKlappChanged(this);
}

void CQZKlappbox::QZ_ApplyChanges() {
  QZ_Style_Zustand();
  QString rand = FQZFrame->RandFarbe();
  // An empty frame border colour falls back to the style's "Frame_RandFarbe" for the button's
  // frame.
  if (rand.isEmpty()) rand = QZ_Style_Wert(QStringLiteral("Frame_RandFarbe"), QString(), true);
  FObjKlappButton->QZ_Frame()->SetRandFarbe(rand);
  RaenderSetzen();
  CQZCtrl_Base::QZ_ApplyChanges();
}

float CQZKlappbox::QZ_DoResize() {
  const bool offen = FKlappZustand == QLatin1String("1");
  double h = 0;
  if (FObjKlappButton->QZ_Sichtbar()) {
    h = FObjKlappButton->QZ_Resize(FQZBase.ResizeBreite, -1);
    // Open boxes count the button's bottom margin twice: a 20 high button with margin 5 gives 30.
    if (offen) h += 2 * FObjKlappButton->QZ_Margins().bottom();
  }
  double c = 0;
  if (offen) {
    double angebot = FQZBase.ResizeHoehe;
    // A nonzero offer for the content is what remains after the title, at least 10: offer 100 with
    // title 30 gives 70, offer 25 gives 10. Zero is passed on unchanged.
    if (angebot != 0) angebot = std::max(10.0, angebot - h);
    c = FObjContent->QZ_Resize(static_cast<float>(EU_Ctrl_VerfuegbareBreite(FObjContent, FQZBase.ResizeBreite)),
                               static_cast<float>(angebot));
  }
  // A box with neither title nor open content still reports 10 times the zoom.
  return static_cast<float>(h + c == 0 ? 10 * QZ_Zoom() : h + c);
}

void CQZKlappbox::QZ_CheckIfChildIsInView(QWidget* child) {
  // Focus or a scroll request for anything inside a closed box opens it first; the box itself and
  // its button do not.
  if (child && child != this && child != FObjKlappButton && FKlappZustand == QLatin1String("0")) {
    SetQZ_Value(QStringLiteral("1"));
    QZ_ResizeNow(false);
  }
  CQZCtrl_Base::QZ_CheckIfChildIsInView(child);
}

void CQZKlappbox::QZ_DoFocus() {
  // Focus entering the box goes to the title button.
  FQZFocus.NextChildFocus = FObjKlappButton;
  CQZCtrl_Base::QZ_DoFocus();
  QZ_CheckIfChildIsInView(this);
}
