/*
 * Builds a debug panel with a header label, a read-only log view, a hidden option list with check
 * boxes and a footer of four buttons. The panel's height follows the level in FDebugAnzeigeSize:
 * More and Less step it between 0 and 5, Optionen switches to 8 and later back to the remembered
 * level, and DebugResize supplies the available height and whether debugging is active. Every
 * change goes through Neu, which shows, hides and sizes the parts. A ticked option is reported
 * through FOptionGeaendert unless DebugOptionsUpdate is setting it.
 */
#include "shell/debug_panel.h"

#include "diag/debug_ctrl.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
const QString kKopf = QStringLiteral("***** DEBUG ***** DEBUG ***** DEBUG *****");
// Once the log reaches this many lines it is emptied whole, not trimmed.
constexpr int kMaxZeilen = 250;
}  // namespace

CQZDebugPanel::CQZDebugPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LDebug"));
  setAutoFillBackground(true);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  TDebugHead = new QLabel(kKopf, this);
  TDebugHead->setAlignment(Qt::AlignCenter);
  QFont klein = TDebugHead->font();
  klein.setPointSize(8);
  TDebugHead->setFont(klein);
  lay->addWidget(TDebugHead);

  MDebug = new QPlainTextEdit(this);
  MDebug->setObjectName(QStringLiteral("MDebug"));
  MDebug->setReadOnly(true);
  MDebug->setFocusPolicy(Qt::NoFocus);
  MDebug->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont mono(QStringLiteral("Courier New"), 11);
  mono.setStyleHint(QFont::Monospace);
  MDebug->setFont(mono);
  MDebug->setContentsMargins(10, 0, 10, 0);
  lay->addWidget(MDebug, 1);

  LBDebug_Options = new QListWidget(this);
  LBDebug_Options->setObjectName(QStringLiteral("LBDebug_Options"));
  LBDebug_Options->setVisible(false);
  lay->addWidget(LBDebug_Options, 1);
  // FSetzeHaken is set while DebugOptionsUpdate sets check states, so those changes are not
  // reported back; an unset callback makes a tick do nothing.
  connect(LBDebug_Options, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (FSetzeHaken || !FOptionGeaendert) return;
    FOptionGeaendert(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
  });

  FFooter = new QWidget(this);
  // This fixed footer height is part of the minimum height Neu computes.
  FFooter->setFixedHeight(23);
  auto* grid = new QGridLayout(FFooter);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  auto knopf = [this](const QString& name, const QString& text) {
    auto* b = new QPushButton(text, FFooter);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  BDebug_More = knopf(QStringLiteral("BDebug_More"), QStringLiteral("+++"));
  BDebug_Options = knopf(QStringLiteral("BDebug_Options"), QStringLiteral("Optionen"));
  BDebug_Reset = knopf(QStringLiteral("BDebug_Reset"), QStringLiteral("Reset"));
  BDebug_Less = knopf(QStringLiteral("BDebug_Less"), QStringLiteral("---"));
  auto fuss = [this, klein] {
    auto* l = new QLabel(kKopf, FFooter);
    l->setFont(klein);
    l->setAlignment(Qt::AlignCenter);
    return l;
  };
  grid->addWidget(fuss(), 0, 0);
  grid->addWidget(BDebug_More, 0, 1);
  grid->addWidget(BDebug_Options, 0, 2);
  grid->addWidget(BDebug_Reset, 0, 3);
  grid->addWidget(BDebug_Less, 0, 4);
  grid->addWidget(fuss(), 0, 5);
  // Equal stretch centres the four buttons between the two footer labels.
  for (int i = 0; i < 6; ++i) grid->setColumnStretch(i, 1);
  lay->addWidget(FFooter);

  // The buttons keep the level between 0 and 5; only the options view uses 8.
  connect(BDebug_More, &QPushButton::clicked, this, [this] { SetStufe(std::min(5, FDebugAnzeigeSize + 1)); });
  connect(BDebug_Less, &QPushButton::clicked, this, [this] { SetStufe(std::max(0, FDebugAnzeigeSize - 1)); });
  connect(BDebug_Reset, &QPushButton::clicked, MDebug, &QPlainTextEdit::clear);
  connect(BDebug_Options, &QPushButton::clicked, this, [this] { Optionen_Click(); });
  setVisible(false);
}

// Covers the log view and the four buttons only; the header, the option list and the footer labels
// are not included.
bool CQZDebugPanel::GehoertDazu(const QWidget* w) const {
  return w == MDebug || w == BDebug_More || w == BDebug_Options || w == BDebug_Reset || w == BDebug_Less;
}

void CQZDebugPanel::SetStufe(int stufe) {
  FDebugAnzeigeSize = stufe;
  Neu();
}

// Opening the options remembers the current level and uses 8 for the most height; closing them
// restores the remembered level.
void CQZDebugPanel::Optionen_Click() {
  if (!FDebugOptionsSichtbar) {
    FDebugMerkeSize = FDebugAnzeigeSize;
    FDebugOptionsSichtbar = true;
    BDebug_Options->setText(QStringLiteral("Fertig"));
    FDebugAnzeigeSize = 8;
  } else {
    FDebugOptionsSichtbar = false;
    BDebug_Options->setText(QStringLiteral("Optionen"));
    FDebugAnzeigeSize = FDebugMerkeSize;
  }
  Neu();
}

void CQZDebugPanel::DebugResize(int verfuegbar, bool aktiv) {
  FVerfuegbar = verfuegbar;
  FAktiv = aktiv;
  Neu();
}

void CQZDebugPanel::Neu() {
  // A negative level or an inactive debug mode hides the whole panel.
  if (FDebugAnzeigeSize < 0 || !FAktiv) {
    setVisible(false);
    return;
  }
  const int n = FDebugAnzeigeSize;
  MDebug->setVisible(n > 0 && !FDebugOptionsSichtbar);
  LBDebug_Options->setVisible(n > 0 && FDebugOptionsSichtbar);
  BDebug_Options->setVisible(n > 0);
  BDebug_Reset->setVisible(n > 0 && !FDebugOptionsSichtbar);
  BDebug_More->setVisible(!FDebugOptionsSichtbar);
  BDebug_Less->setVisible(!FDebugOptionsSichtbar);
  const int kopf = TDebugHead->sizeHint().height() + FFooter->height();
  // Level 0 shows only header and footer; otherwise each level is a tenth of the available height,
  // capped at 8, and at least 20 pixels above header and footer. Example: 600 available at level 3
  // gives 180, and the options view gives 480.
  const int h = n == 0 ? kopf : std::max(kopf + 20, static_cast<int>(FVerfuegbar * std::min(n, 8) * 0.1));
  setFixedHeight(h);
  setVisible(true);
  // Keeps the newest lines in view after each resize.
  MDebug->verticalScrollBar()->setValue(MDebug->verticalScrollBar()->maximum());
}

void CQZDebugPanel::LogZeile(const QString& zeile) {
  if (Zeilen() >= kMaxZeilen) MDebug->clear();
  MDebug->appendPlainText(zeile);
  MDebug->verticalScrollBar()->setValue(MDebug->verticalScrollBar()->maximum());
}

// An empty document still counts one block, so emptiness is checked first and reported as 0.
int CQZDebugPanel::Zeilen() const { return MDebug->document()->isEmpty() ? 0 : MDebug->blockCount(); }

void CQZDebugPanel::DebugOptionsUpdate(const CQZDebug_Option& opt) {
  QListWidgetItem* item = nullptr;
  // Items are matched by the Kennung stored in UserRole; with duplicates the last match is used.
  for (int i = 0; i < LBDebug_Options->count(); ++i)
    if (LBDebug_Options->item(i)->data(Qt::UserRole).toString() == opt.Kennung) item = LBDebug_Options->item(i);
  FSetzeHaken = true;
  if (!item) {
    // An unknown Kennung gets a new checkable item at the end of the list.
    item = new QListWidgetItem(opt.Kennung + ": " + opt.Beschreibung, LBDebug_Options);
    item->setData(Qt::UserRole, opt.Kennung);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  }
  item->setCheckState(opt.Aktiv ? Qt::Checked : Qt::Unchecked);
  FSetzeHaken = false;
}
