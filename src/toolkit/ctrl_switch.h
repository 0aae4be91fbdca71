#pragma once
// CQZSwitch: an on/off switch (a rounded track with a knob) that paints
// itself. A click toggles it; Space, or Right while off and Left while on,
// toggle it from the keyboard unless a key handler takes the key first.
// A focus glow can be switched on around the track.
#include "toolkit/ctrl_base.h"

#include <QColor>

#include <functional>

class CQZSwitch;
using PQZSwitch_Changed = std::function<void(CQZSwitch* sender)>;
// Returns whether it took the key (then the switch does nothing with it).
using PQZSwitch_Key = std::function<bool(CQZSwitch* sender, int key, const QString& zeichen)>;
using PQZSwitch_Fokus = std::function<void(CQZSwitch* sender, bool fokus)>;

class CQZSwitch : public CQZCtrl_Base {
  Q_OBJECT
 public:
  // Size at zoom 1 (the "default width" of the switch).
  static constexpr float kStdBreite = 46;
  static constexpr float kStdHoehe = 26;

  explicit CQZSwitch(QWidget* parent = nullptr);

  bool IsChecked() const { return FAn; }
  // Sets the state without telling OnSwitch.
  void SetIsChecked(bool an);
  // The user's toggle: flips the state and tells OnSwitch.
  void Umschalten();

  void SetOnSwitch(PQZSwitch_Changed cb) { FOnSwitch = std::move(cb); }
  void SetOnKey(PQZSwitch_Key cb) { FOnKey = std::move(cb); }
  void SetOnFokus(PQZSwitch_Fokus cb) { FOnFokus = std::move(cb); }

  // Glow around the track: colour, softness (0..1: share of the halo that
  // fades), opacity (0..1).
  void SetGlow(const QColor& farbe, double weichheit, double opazitaet);
  void SetGlowAn(bool an);
  bool GlowAn() const { return FGlowAn; }

  // Width and height at the zoom in force.
  float StdBreite() const;
  float StdHoehe() const;

  void QZ_OnKeyDown(QObject* sender, int& key, QString& zeichen, Qt::KeyboardModifiers mods) override;
  void QZ_OnEnter(QObject* sender) override;
  void QZ_OnExit(QObject* sender) override;
  RQZZugang QZ_Zugang() const override;
  void QZ_ZugangDruecken() override { Umschalten(); }

 protected:
  float QZ_DoResize() override;
  void paintEvent(QPaintEvent* ev) override;
  void mousePressEvent(QMouseEvent* ev) override;
  void mouseReleaseEvent(QMouseEvent* ev) override;

 private:
  bool FAn = false;
  bool FGedrueckt = false;
  bool FGlowAn = false;
  QColor FGlowFarbe = QColor(31, 187, 166);
  double FGlowWeich = 0.4;
  double FGlowOpazitaet = 0.8;
  PQZSwitch_Changed FOnSwitch;
  PQZSwitch_Key FOnKey;
  PQZSwitch_Fokus FOnFokus;
};
