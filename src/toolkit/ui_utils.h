#pragma once
// Free helpers shared by the toolkit and the object controller: focus moves,
// liveness, the width arithmetic of the layout protocol, text measuring,
// pictures by name, style resources and the on-screen keyboard.
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>
#include <Qt>

class QObject;
class QWidget;
class QTextLayout;
class CQZCtrl_Base;

// ------------------------------------------------------------------ controls

// The control exists and is not being destroyed.
bool EU_Ctrl_Gueltig(const QObject* ctrl);
// The object when it is a live control (widget), else none.
QWidget* EU_Ctrl_Control(QObject* objekt);
// The toolkit control that owns a widget: the widget itself or the first
// ancestor that is a toolkit control or carries one as its tag object.
CQZCtrl_Base* EU_Ctrl_QZCtrl(QObject* objekt);
// The control when it has the focus, else its focused descendant, else none.
QWidget* EU_Ctrl_FocussedChild(QWidget* ctrl);

// Tag object of a widget (a toolkit control that a part belongs to).
void EU_SetTagObject(QWidget* ctrl, QObject* tag);
QObject* EU_TagObject(const QWidget* ctrl);

// ------------------------------------------------------------------ focus

// Gives the control the focus on the main thread, now (callable from any thread).
void EU_Ctrl_Focus(const QString& origin, QWidget* ctrl);
// The same 50 ms later, unless a delayed focus is pending already: the first
// request of a burst wins.
void EU_Ctrl_Focus_Task(const QString& origin, QWidget* ctrl);
// Moves the focus to the next control in tab order (not while a delayed
// focus is pending).
void EU_Ctrl_FocusNext();
// Whether a delayed focus is pending.
bool EU_Ctrl_FocusTaskAktiv();
// Program end: asks the pending delayed focus to end, waiting at most 10 ms.
void EU_Modul_Beenden();

// ------------------------------------------------------------------ widths

// w - left and right padding (w = 0: the current width); at least 1.
double EU_Ctrl_InnenBreite(const QWidget* ctrl, double w);
// The width available to the control inside its parent for a width offered
// to it (0: the parent's width).
double EU_Ctrl_VerfuegbareBreite(const QWidget* ctrl, double w);

// Padding and margins (device-independent pixels; zero for plain widgets).
double EU_PaddingLinks(const QWidget* ctrl);
double EU_PaddingRechts(const QWidget* ctrl);

// Position in the coordinates of the control's window ("absolute"), and back.
QPointF EU_Ctrl_LocalToAbsolute(const QWidget* ctrl, const QPointF& p);
QPointF EU_Ctrl_AbsoluteToLocal(const QWidget* ctrl, const QPointF& p);
QPointF EU_Ctrl_AbsPos(const QWidget* ctrl);

// ------------------------------------------------------------------ text

struct RQZTextEinstellungen {
  QFont font;
  bool hat_font = false;  // false: the default font
  Qt::Alignment horz = Qt::AlignLeft;
  Qt::Alignment vert = Qt::AlignTop;
  bool word_wrap = false;
  bool trimming = false;
};

// Controls that show text through our own label offer its settings.
class IQZTextDarstellung {
 public:
  virtual ~IQZTextDarstellung() = default;
  virtual RQZTextEinstellungen QZ_TextEinstellungen() const = 0;
  virtual QString QZ_TextAnzeige() const = 0;
};

// Measures a text (display form). h = 0 and w != 0: the height at width w;
// w = 0 and h != 0: the width; both 0: unconstrained. l is the line height
// of the font (a whole number).
void EU_Text_Masse(double& h, double& w, double& l, const QString& text, const RQZTextEinstellungen& s);
// Height of a text in a text-showing control at width w (-1: its width);
// "ÿ" stands for the control's own text. 10 for no control or no text
// settings, 5 for an empty text.
double EU_Text_Hoehe(QWidget* ctrl, double w, const QString& text);
// Height in the default font, unconstrained; at least 16.
double EU_Text_StdHoehe(const QString& text);

// Lays a text out into `layout` (line breaks CR LF honoured, wrapped at
// `breite` when wrap and breite > 0), each line `zeilenhoehe` below the last.
// Returns the number of lines. The text must already be in display form.
int EU_Text_Layout(QTextLayout& layout, const QString& text, const QFont& font, double breite, bool wrap,
                   double& zeilenhoehe, Qt::Alignment horz = Qt::AlignLeft);
// The line height of a font, a whole number.
double EU_Zeilenhoehe(const QFont& font);

// ------------------------------------------------------------------ pictures

// Loads a picture by name: a file in the Resources folder (also given with a
// path into it, or as "IMAGES/ICONS/<name>.PNG" there, extension in any
// letter case), else the built-in picture of that name, else the fallback
// picture "IW_TALMOR"; white when even that fails. Names never reach outside
// the Resources folder. An empty name gives a white picture. With
// transparent, every pixel of the top-left pixel's colour becomes clear.
void EU_Bild_Laden(QImage* bitmap, const QString& name, bool transparent);

// ------------------------------------------------------------------ style resources

// Sets a colour of the widget's palette by role name ("Text", "Base",
// "Highlight", ...); true when it changed.
bool EU_Style_Farbe(QWidget* ctrl, const QString& resource, const QColor& farbe);
// Sets the widget's font size in pixels; true when it changed.
bool EU_Style_Schriftgroesse(QWidget* ctrl, const QString& resource, double groesse);

// ------------------------------------------------------------------ on-screen keyboard

void EU_VKB_Zeigen(QWidget* ctrl);
bool EU_VKB_Verbergen();
