/*
 * Implements the free helpers declared in the header on top of Qt and the toolkit's task and debug
 * modules. Liveness checks gate most helpers: a toolkit control being destroyed counts as gone,
 * and focus moves hold their target through a QPointer and check it again on the main thread. All
 * text measuring goes through EU_Text_Masse, which builds on EU_Text_Layout and is shared with the
 * text block. Pictures resolve a name to a file confined to the Resources folder or to a built-in
 * image, and finished images are kept in a size-bounded cache behind a mutex.
 */
#include "toolkit/ui_utils.h"

#include "base/text_utils.h"
#include "diag/debug.h"
#include "runtime/task.h"
#include "toolkit/ctrl_base.h"
#include "toolkit/fonts.h"
#include "toolkit/resources_dir.h"
#include "toolkit/ui_context.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCache>
#include <QDateTime>
#include <QMutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// EU_Ctrl_Focus_Task fills this handle and EU_Ctrl_FocusTaskAktiv tests it; while it is active,
// further delayed focus requests and Tab moves are dropped.
IQZTask g_focus_task;  // the one pending delayed focus of the program

QString Info(const QObject* o) { return QZDebug_ObjInfo(QStringLiteral("ctrl"), o); }

// False in an application without QApplication, where statics such as QApplication::focusWidget
// are not used.
bool IstGui() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

// ------------------------------------------------------------------ controls

bool EU_Ctrl_Gueltig(const QObject* ctrl) {
  // Only toolkit controls can report that they are being destroyed; any other non-null object
  // counts as valid.
  if (!ctrl) return false;
  if (auto* c = qobject_cast<const CQZCtrl_Base*>(ctrl)) return !c->QZ_WirdZerstoert();
  return true;
}

QWidget* EU_Ctrl_Control(QObject* objekt) {
  auto* w = qobject_cast<QWidget*>(objekt);
  return w && EU_Ctrl_Gueltig(w) ? w : nullptr;
}

void EU_SetTagObject(QWidget* ctrl, QObject* tag) {
  if (!ctrl) return;
  if (auto* c = qobject_cast<CQZCtrl_Base*>(ctrl)) {
    c->SetQZ_TagObject(tag);
    return;
  }
  // Plain widgets keep the tag as a dynamic property holding a QPointer, so a deleted tag reads
  // back as null.
  ctrl->setProperty("qz_tag", QVariant::fromValue(QPointer<QObject>(tag)));
}

QObject* EU_TagObject(const QWidget* ctrl) {
  if (!ctrl) return nullptr;
  if (auto* c = qobject_cast<const CQZCtrl_Base*>(ctrl)) return c->QZ_TagObject();
  return ctrl->property("qz_tag").value<QPointer<QObject>>();
}

CQZCtrl_Base* EU_Ctrl_QZCtrl(QObject* objekt) {
  QWidget* w = EU_Ctrl_Control(objekt);
  // Walks up the parent chain: a widget that is itself a toolkit control wins, then one whose tag
  // object is one. The walk stops at the first invalid widget or at the top.
  while (w) {
    if (!EU_Ctrl_Gueltig(w)) return nullptr;
    if (auto* c = qobject_cast<CQZCtrl_Base*>(w)) return c;
    if (auto* c = qobject_cast<CQZCtrl_Base*>(EU_TagObject(w))) return EU_Ctrl_Gueltig(c) ? c : nullptr;
    w = w->parentWidget();
  }
  return nullptr;
}

QWidget* EU_Ctrl_FocussedChild(QWidget* ctrl) {
  if (!EU_Ctrl_Gueltig(ctrl)) return nullptr;
  // Without a QApplication, the window's own focus widget is used instead.
  QWidget* fokus = IstGui() ? QApplication::focusWidget() : nullptr;
  if (!fokus && ctrl->window()) fokus = ctrl->window()->focusWidget();
  if (!fokus) return nullptr;
  // Only a focus inside the control's subtree counts, so a focus elsewhere in the window gives
  // none.
  return fokus == ctrl || ctrl->isAncestorOf(fokus) ? fokus : nullptr;
}

// ------------------------------------------------------------------ focus

namespace {

// The focus move itself; the control is held weakly because the caller may
// be a task and the control may go away meanwhile.
void FokusSetzen(const QString& origin, const QPointer<QWidget>& ziel) {
  // The move always runs on the main thread, and the target is checked again there because it may
  // be destroyed between the request and the run.
  QZTask_SyncToMain(QStringLiteral("EU_Ctrl_Focus") + origin, [origin, ziel] {
    if (!ziel || !EU_Ctrl_Gueltig(ziel)) return;
    QZDebug_Log(QStringLiteral("FOC_SET"), QStringLiteral("EU_Ctrl_Focus"), origin + " >> " + Info(ziel));
    // Controls with their own focus logic get QZ_Focus_Set; plain widgets get the focus only when
    // they accept focus at all.
    if (auto* f = dynamic_cast<IQZCtrl_Focus*>(ziel.data()))
      f->QZ_Focus_Set();
    else if (ziel->focusPolicy() != Qt::NoFocus)
      ziel->setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace

void EU_Ctrl_Focus(const QString& origin, QWidget* ctrl) {
  if (!ctrl) return;
  FokusSetzen(origin, QPointer<QWidget>(ctrl));
}

bool EU_Ctrl_FocusTaskAktiv() { return QZTask_IstAktiv(g_focus_task); }

void EU_Ctrl_Focus_Task(const QString& origin, QWidget* ctrl) {
  // While a delayed focus is pending, later requests are dropped, so the first request of a burst
  // wins.
  if (EU_Ctrl_FocusTaskAktiv() || !ctrl) return;
  QZDebug_Log(QStringLiteral("FOC_SET"), QStringLiteral("EU_Ctrl_Focus_Task"), origin + " > " + Info(ctrl));
  QPointer<QWidget> ziel(ctrl);
  // Queued with a delay of 50 (the header's 50 ms). The task body moves the focus, then posts a
  // main-thread step that calls QZTask_WarteAufEnde on the same handle.
  QZTask_NeuerTask(
      g_focus_task, QStringLiteral("EU_Ctrl_Focus_Task|") + origin,
      [origin, ziel] {
        FokusSetzen(origin, ziel);
        QZTask_SyncToMain(QStringLiteral("EU_Ctrl_Focus_Task|RELEASE|") + origin,
                          [] { QZTask_WarteAufEnde(g_focus_task, -1); });
      },
      {}, true, 50);
}

void EU_Ctrl_FocusNext() {
  // Also skipped while a delayed focus is pending, so a Tab cannot overtake that focus.
  if (EU_Ctrl_FocusTaskAktiv() || !IstGui()) return;
  QWidget* form = EU_Hauptfenster();
  if (!form) return;
  QWidget* fokus = QApplication::focusWidget();
  QZDebug_Log(QStringLiteral("FOC_SET"), QStringLiteral("EU_Ctrl_FocusNext"),
              fokus ? QStringLiteral("CurrFocus") + Info(fokus) : QStringLiteral("!! NO Current Fokus !!!"));
  // The Tab key moves the focus along the tab order of the focused widget's window.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  // Without a focused widget, the Tab goes to the main form.
  QCoreApplication::sendEvent(fokus ? fokus : form, &tab);
}

void EU_Modul_Beenden() {
  // Waits at most 10 for a pending task before dropping the handle.
  if (QZTask_IstAktiv(g_focus_task)) QZTask_WarteAufEnde(g_focus_task, 10);
  g_focus_task.reset();
}

// ------------------------------------------------------------------ widths

double EU_PaddingLinks(const QWidget* ctrl) {
  if (auto* c = qobject_cast<const CQZCtrl_Base*>(ctrl)) return c->QZ_Padding().left();
  return 0;
}

double EU_PaddingRechts(const QWidget* ctrl) {
  if (auto* c = qobject_cast<const CQZCtrl_Base*>(ctrl)) return c->QZ_Padding().right();
  return 0;
}

double EU_Ctrl_InnenBreite(const QWidget* ctrl, double w) {
  double r = w;
  if (EU_Ctrl_Gueltig(ctrl)) {
    // w = 0 means the control's current width, and an invalid control gets w back as given. Any
    // result of 0 or less becomes 1; width 200 with padding 8 and 8 gives 184.
    if (w == 0) w = ctrl->width();
    r = w - EU_PaddingLinks(ctrl) - EU_PaddingRechts(ctrl);
  }
  return r <= 0 ? 1 : r;
}

double EU_Ctrl_VerfuegbareBreite(const QWidget* ctrl, double w) {
  double r = w;
  if (!EU_Ctrl_Gueltig(ctrl)) return r;
  const QWidget* parent = ctrl->parentWidget();
  if (!EU_Ctrl_Gueltig(parent)) return r;
  if (w == 0) {
    w = parent->width();
    // When the parent is not a toolkit control, the grandparent's inner width stands in for the
    // parent's width.
    if (!dynamic_cast<const IQZCtrl_Base*>(parent) && parent->parentWidget())
      w = EU_Ctrl_InnenBreite(parent->parentWidget(), 0);
  }
  // If no width was found, 0 is returned unchanged. Otherwise the parent's padding and the
  // control's own margins come off: 300 with padding 5 + 5 and margins 2 + 3 leaves 285.
  if (w != 0) {
    r = w - EU_PaddingLinks(parent) - EU_PaddingRechts(parent);
    if (auto* c = qobject_cast<const CQZCtrl_Base*>(ctrl)) r -= c->QZ_Margins().left() + c->QZ_Margins().right();
  }
  return r;
}

QPointF EU_Ctrl_LocalToAbsolute(const QWidget* ctrl, const QPointF& p) {
  if (!ctrl) return p;
  return ctrl->mapTo(ctrl->window(), p);
}

QPointF EU_Ctrl_AbsoluteToLocal(const QWidget* ctrl, const QPointF& p) {
  if (!ctrl) return p;
  return ctrl->mapFrom(ctrl->window(), p);
}

QPointF EU_Ctrl_AbsPos(const QWidget* ctrl) { return EU_Ctrl_LocalToAbsolute(ctrl, QPointF(0, 0)); }

// ------------------------------------------------------------------ text

double EU_Zeilenhoehe(const QFont& font) { return std::ceil(QFontMetricsF(font).height() - 0.001); }

int EU_Text_Layout(QTextLayout& layout, const QString& text, const QFont& font, double breite, bool wrap,
                   double& zeilenhoehe, Qt::Alignment horz) {
  QString s = text;
  // CR LF is replaced first so that it becomes one break rather than two, then lone LF and CR
  // follow; QTextLayout breaks lines at U+2028.
  s.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  s.replace(u'\n', QChar::LineSeparator);
  s.replace(u'\r', QChar::LineSeparator);
  layout.setText(s);
  layout.setFont(font);
  QTextOption opt;
  // Wrapping needs both the flag and a positive width; words longer than that width are broken
  // anywhere.
  opt.setWrapMode(wrap && breite > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  opt.setAlignment(horz);
  opt.setUseDesignMetrics(true);
  layout.setTextOption(opt);
  // Lines are placed at whole-number steps of the rounded line height rather than the font's own
  // leading. That way n lines are exactly n * zeilenhoehe high, which Malen and EU_Text_Masse rely
  // on.
  zeilenhoehe = EU_Zeilenhoehe(font);
  int n = 0;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    // createLine returns an invalid line once the whole text is laid out, which ends the loop.
    if (!line.isValid()) break;
    if (wrap && breite > 0) line.setLineWidth(breite);
    line.setPosition(QPointF(0, n * zeilenhoehe));
    ++n;
  }
  layout.endLayout();
  return n;
}

void EU_Text_Masse(double& h, double& w, double& l, const QString& text, const RQZTextEinstellungen& s) {
  // Without a font in the settings, the standard font is measured.
  const QFont font = s.hat_font ? s.font : EU_StdSchrift();
  l = EU_Zeilenhoehe(font);
  const QString anzeige = AnzeigeText(text);
  // For an empty display text, l is set and h and w stay as passed.
  if (anzeige.isEmpty()) {
    if (h == 0) h = 0;
    if (w == 0) w = 0;
    return;
  }
  // The width is fixed only when h = 0 and w is given, and only then does wrapping follow
  // word_wrap. In every other case the text is laid out without a width and without wrapping.
  const bool breite_fest = h == 0 && w != 0;
  QTextLayout layout;
  double zh = 0;
  const int zeilen = EU_Text_Layout(layout, anzeige, font, breite_fest ? w : 0, breite_fest && s.word_wrap, zh);
  double breite = 0;
  // The width is that of the widest line, rounded up with a small slack.
  for (int i = 0; i < layout.lineCount(); ++i) breite = std::max(breite, layout.lineAt(i).naturalTextWidth());
  // Only outputs passed as 0 are filled: three lines at a 17 px line height give h = 51.
  if (h == 0) h = zeilen * zh;
  if (w == 0) w = std::ceil(breite - 0.001);
}

double EU_Text_Hoehe(QWidget* ctrl, double w, const QString& text) {
  if (!EU_Ctrl_Gueltig(ctrl)) return 10;
  // -1 stands for the control's current width, and 0 measures without a width.
  if (w == -1) w = ctrl->width();
  RQZTextEinstellungen s;
  bool hat = false;
  QString t = text;
  // The one-character marker asks for the control's own text, which is taken in the branch
  // matching the control's kind.
  const bool eigener = text == QString(QChar(0x00FF));
  // Our own text controls give their full settings. Qt labels, line edits, text edits and buttons
  // give their font, with wrapping only for wrapped labels and the two multi-line editors.
  if (auto* d = dynamic_cast<IQZTextDarstellung*>(ctrl)) {
    s = d->QZ_TextEinstellungen();
    hat = true;
    if (eigener) t = d->QZ_TextAnzeige();
  } else if (auto* label = qobject_cast<QLabel*>(ctrl)) {
    s.font = label->font();
    s.hat_font = true;
    s.word_wrap = label->wordWrap();
    hat = true;
    if (eigener) t = label->text();
  } else if (auto* edit = qobject_cast<QLineEdit*>(ctrl)) {
    s.font = edit->font();
    s.hat_font = true;
    hat = true;
    if (eigener) t = edit->text();
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(ctrl)) {
    s.font = memo->font();
    s.hat_font = true;
    s.word_wrap = true;
    hat = true;
    if (eigener) t = memo->toPlainText();
  } else if (auto* memo2 = qobject_cast<QTextEdit*>(ctrl)) {
    s.font = memo2->font();
    s.hat_font = true;
    s.word_wrap = true;
    hat = true;
    if (eigener) t = memo2->toPlainText();
  } else if (auto* knopf = qobject_cast<QAbstractButton*>(ctrl)) {
    s.font = knopf->font();
    s.hat_font = true;
    hat = true;
    if (eigener) t = knopf->text();
  }
  // Unknown widget kinds, and a marker that the control did not replace, count as 10 high.
  if (!hat || t == QString(QChar(0x00FF))) return 10;
  double h = 0, l = 0;
  EU_Text_Masse(h, w, l, t, s);
  return h == 0 ? 5 : h;
}

double EU_Text_StdHoehe(const QString& text) {
  RQZTextEinstellungen s;
  double h = 0, w = 0, l = 0;
  EU_Text_Masse(h, w, l, text, s);
  // The floor of 16 keeps even an empty text at a usable row height.
  return std::max(h, 16.0);
}

// ------------------------------------------------------------------ pictures

namespace {

// The canonical form of a path when it lies inside the folder; empty otherwise.
QString InnerhalbOrdner(const QString& pfad, const QString& ordner) {
  // Canonical paths resolve links and ".." and are empty for missing paths, so neither a missing
  // folder nor a missing file passes.
  const QString basis = QFileInfo(ordner).canonicalFilePath();
  if (basis.isEmpty()) return QString();
  const QString kanonisch = QFileInfo(pfad).canonicalFilePath();
  if (kanonisch.isEmpty()) return QString();
  // The added slash keeps "/res2/x" from matching the folder "/res" and keeps the folder itself
  // from counting as inside.
  if (!kanonisch.startsWith(basis + u'/')) return QString();
  return QFileInfo(kanonisch).isFile() ? kanonisch : QString();
}

// The file itself, or one in its folder whose name differs only in the
// extension's letter case ("x.PNG" for "x.png").
QString MitEndungBeliebig(const QString& pfad) {
  QFileInfo fi(pfad);
  // The exact path wins. Otherwise the folder is scanned for the same complete base name with the
  // extension compared without case, and the first entry in listing order is taken.
  if (fi.isFile()) return fi.filePath();
  const QString suffix = fi.suffix();
  if (suffix.isEmpty()) return QString();
  const QString basis = fi.completeBaseName();
  const QDir dir = fi.dir();
  if (!dir.exists()) return QString();
  const QStringList namen = dir.entryList(QDir::Files);
  for (const QString& n : namen) {
    QFileInfo k(n);
    if (k.completeBaseName() == basis && k.suffix().compare(suffix, Qt::CaseInsensitive) == 0)
      return dir.filePath(n);
  }
  return QString();
}

QString BildDateiFinden(const QString& name) {
  const QString ordner = EU_ResourcesOrdner();
  if (ordner.isEmpty()) return QString();
  QString n = name;
  n.replace(u'\\', u'/');
  // A name containing NUL is rejected before it reaches the file system.
  if (n.contains(u'\0')) return QString();
  // The prefix "*Resources*" (11 characters) is replaced by the folder path.
  if (n.startsWith(QLatin1String("*Resources*"))) n = ordner + u'/' + n.mid(11);
  QStringList kandidaten;
  // Candidates are tried in order: the name as an absolute path, then relative to the folder, then
  // as an icon under IMAGES/ICONS with ".PNG" added. So "btn" tries <folder>/btn, then
  // <folder>/IMAGES/ICONS/btn.PNG.
  if (QDir::isAbsolutePath(n)) kandidaten << n;
  kandidaten << ordner + u'/' + n << ordner + QStringLiteral("/IMAGES/ICONS/") + n + QStringLiteral(".PNG");
  for (const QString& k : kandidaten) {
    const QString gefunden = MitEndungBeliebig(k);
    if (gefunden.isEmpty()) continue;
    // Every candidate must resolve inside the folder; one that lands outside is skipped, not
    // returned.
    const QString innen = InnerhalbOrdner(gefunden, ordner);
    if (!innen.isEmpty()) return innen;
  }
  return QString();
}

bool ResourceLaden(QImage& bild, const QString& name) {
  // Built-in pictures are drawn at twice their size for sharp high-DPI output.
  QString n = name.toLower();
  // Names with a path separator never reach the resource lookup, and the lookup uses the lowercase
  // name.
  if (n.isEmpty() || n.contains(u'/') || n.contains(u'\\')) return false;
  if (!bild.load(QStringLiteral(":/pictures/") + n + QStringLiteral(".png"))) return false;
  bild.setDevicePixelRatio(2);
  return true;
}

void Weiss(QImage& bild) {
  // A null picture becomes 1 × 1 first so that there is something to fill; an existing one keeps
  // its size.
  if (bild.isNull()) bild = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
  bild.fill(Qt::white);
}


// Decoded pictures by name, file state and transparency. QImage shares its
// pixels, so every control showing a picture holds the same copy; the cache
// only keeps recently used ones alive beyond their controls.
class CBildCache {
 public:
  bool Finden(const QString& schluessel, QImage* bild) {
    // Each access holds the mutex, and Finden hands out a copy that shares the cached pixels.
    QMutexLocker lock(&mutex_);
    const QImage* b = cache_.object(schluessel);
    if (!b) return false;
    *bild = *b;
    return true;
  }
  void Ablegen(const QString& schluessel, const QImage& bild) {
    QMutexLocker lock(&mutex_);
    // The cost is the size in KiB, at least 1, against a limit of 64 × 1024 KiB. QCache takes
    // ownership and drops the least recently used pictures beyond the limit, and a picture larger
    // than the whole limit is not kept.
    const qsizetype kb = std::max<qsizetype>(1, bild.sizeInBytes() / 1024);
    cache_.insert(schluessel, new QImage(bild), kb);
  }

 private:
  QMutex mutex_;
  QCache<QString, QImage> cache_{64 * 1024};  // KiB
};

CBildCache& BildCache() {
  static CBildCache cache;
  return cache;
}

}  // namespace

void EU_Bild_Laden(QImage* bitmap, const QString& name, bool transparent) {
  if (!bitmap) return;
  if (name.isEmpty()) {
    Weiss(*bitmap);
    return;
  }
  const QString datei = BildDateiFinden(name);
  // A file replaced in Resources (same name, new content) must load anew.
  QString schluessel = name + u'\x1f' + (transparent ? u'T' : u'N') + u'\x1f' + datei;
  if (!datei.isEmpty()) {
    const QFileInfo fi(datei);
    schluessel += u'\x1f' + QString::number(fi.lastModified().toMSecsSinceEpoch()) + u'\x1f' +
                  QString::number(fi.size());
  }
  // A hit copies the cached picture out and skips both loading and the transparency pass.
  if (BildCache().Finden(schluessel, bitmap)) return;

  QImage bild;
  bool geladen = false;
  if (!datei.isEmpty()) {
    geladen = bild.load(datei);  // a broken file falls back like a missing one
    // A file name ending in "@2x" before the extension marks a double-resolution picture.
    if (geladen && QFileInfo(datei).completeBaseName().endsWith(QLatin1String("@2x"))) bild.setDevicePixelRatio(2);
  }
  // Fallback order: the file, then the built-in picture of that name, then the built-in fallback
  // picture.
  if (!geladen) geladen = ResourceLaden(bild, name);
  if (!geladen) geladen = ResourceLaden(bild, QStringLiteral("IW_TALMOR"));
  // Failures are not cached, so a later call tries again.
  if (!geladen) {
    Weiss(*bitmap);
    return;
  }
  if (transparent) {
    // Converting to non-premultiplied ARGB32 makes every pixel a plain QRgb that can be compared
    // with the corner value.
    bild = bild.convertToFormat(QImage::Format_ARGB32);
    const QRgb ecke = bild.pixel(0, 0);
    // A corner that is already fully transparent leaves the picture unchanged.
    if (qAlpha(ecke) != 0) {
      for (int y = 0; y < bild.height(); ++y) {
        auto* zeile = reinterpret_cast<QRgb*>(bild.scanLine(y));
        for (int x = 0; x < bild.width(); ++x)
          if (zeile[x] == ecke) zeile[x] = 0;
      }
    }
  }
  // The cache holds the finished picture, so the transparency pass runs once per key.
  BildCache().Ablegen(schluessel, bild);
  *bitmap = bild;
}

// ------------------------------------------------------------------ style resources

bool EU_Style_Farbe(QWidget* ctrl, const QString& resource, const QColor& farbe) {
  if (!EU_Ctrl_Gueltig(ctrl)) return false;
  // The role name is looked up as a QPalette::ColorRole key, case-sensitive; an unknown name
  // changes nothing.
  const QMetaEnum rollen = QMetaEnum::fromType<QPalette::ColorRole>();
  bool ok = false;
  const int rolle = rollen.keyToValue(resource.toLatin1().constData(), &ok);
  if (!ok) return false;
  QPalette pal = ctrl->palette();
  // An unchanged colour returns false without setting the palette again.
  if (pal.color(static_cast<QPalette::ColorRole>(rolle)) == farbe) return false;
  pal.setColor(static_cast<QPalette::ColorRole>(rolle), farbe);
  ctrl->setPalette(pal);
  return true;
}

bool EU_Style_Schriftgroesse(QWidget* ctrl, const QString&, double groesse) {
  // The resource name is not used, and the negated comparison also rejects NaN.
  if (!EU_Ctrl_Gueltig(ctrl) || !(groesse > 0)) return false;
  QFont f = ctrl->font();
  // Differences under 0.01 px count as unchanged.
  if (std::abs(EU_Schrift_Px(f) - groesse) < 0.01) return false;
  EU_Schrift_SetPx(f, groesse);
  ctrl->setFont(f);
  return true;
}

// ------------------------------------------------------------------ on-screen keyboard

void EU_VKB_Zeigen(QWidget* ctrl) {
  if (!EU_Ctrl_Gueltig(ctrl) || !IstGui()) return;
  QInputMethod* im = QGuiApplication::inputMethod();
  if (!im) return;
  // A keyboard that is already shown is hidden and shown again.
  if (im->isVisible()) im->hide();
  im->show();
}

bool EU_VKB_Verbergen() {
  if (!IstGui()) return false;
  QInputMethod* im = QGuiApplication::inputMethod();
  // Returns true only when a visible keyboard was hidden.
  if (!im || !im->isVisible()) return false;
  im->hide();
  return true;
}
