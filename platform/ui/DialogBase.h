// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base of both programs' dialogs: a fixed-size modal dialog built from a template
// of controls with numeric ids, laid out in dialog units. It gives the program its
// controls by id, a visibility test that the reader thread may call, timers by id, the
// keys before the dialog's widgets see them, the close of the window, and the message
// boxes and the save-file dialog of a UserPrompts.
//
// Everything here runs on the user-interface thread, except IsControlVisible.

#include "platform/ui/Accessibility.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/UserPrompts.h"

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <span>

namespace ui {

enum class ControlKind { StaticText, Picture, ListBox, PushButton };

// One control of a dialog template. Position and size are in dialog units. For a
// static text or a push button, pszText is its UTF-8 text ("\n" breaks the line); for
// a picture, the Qt resource path of its SVG, whose own pixel size the picture takes
// (cx and cy are not used).
struct ControlTemplate {
    int nId;
    ControlKind kind;
    const char* pszText;
    int x;
    int y;
    int cx;
    int cy;
};

struct DialogTemplate {
    const char* pszCaption;
    int cx;  // client area, dialog units
    int cy;
    const char* pszFontFamily;
    int nFontPointSize;
    std::span<const ControlTemplate> controls;
};

enum class KeyMessageType {
    KeyDown,        // a key pressed, and every auto-repeat of a held key
    KeyUp,          // a key released; a held key gives one key-up, when it is let go
    SystemKeyDown,  // a key pressed with Alt held
};

struct KeyMessage {
    KeyMessageType type;
    int nKey;  // a Qt::Key; Qt::Key_Space is 0x20
    Qt::KeyboardModifiers modifiers;
    bool bAutoRepeat;
    // When the window system says the key moved, in milliseconds; 0 when the
    // event carries no time.
    unsigned long nTime = 0;
};

class DialogBase : public QDialog {
public:
    // Creates the controls, every one shown, at their places. The prompts must outlive
    // the dialog.
    DialogBase(const DialogTemplate& dialogTemplate, UserPrompts& prompts,
               QWidget* parent = nullptr);
    ~DialogBase() override;

    // Runs OnInitDialog, then the dialog modally until it ends: Accepted or Rejected.
    int DoModal();
    // Runs OnInitDialog and shows the dialog without waiting for its end, for tests that
    // drive it from outside.
    void StartModeless();

    // Controls by id. Show, hide and move return false for an id the template lacks.
    bool ShowControl(int nId);
    bool HideControl(int nId);
    // To a position in pixels in the client area, keeping size and stacking order.
    bool MoveControl(int nId, int x, int y);
    // The control's own shown flag, whether or not the dialog is on screen. Safe from any
    // thread: it reads a copy of the flag kept beside the widget, never the widget.
    bool IsControlVisible(int nId) const;
    QWidget* Control(int nId) const;
    std::optional<ControlKind> ControlKindOf(int nId) const;

    // Gives the controls their accessible names and descriptions. The table must
    // outlive the dialog: its step labels are looked at at each step change, and
    // the last one shown is the step the dialog tells screen readers about.
    void SetAccessibleTexts(std::span<const AccessibleText> texts);

    bool ClearListBox(int nId);
    bool AddListBoxLine(int nId, const QString& line);
    int ListBoxLineCount(int nId) const;
    QStringList ListBoxLines(int nId) const;

    // One timer per id: setting an id that runs restarts it with the new period.
    bool SetTimer(int nIdEvent, int nPeriodMs);
    bool KillTimer(int nIdEvent);

    void ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                     const QString& detail = {});
    bool AskYesNo(const QString& text, const QString& caption);
    std::optional<QString> AskSavePath(const SaveFileSettings& settings);

    DialogBaseUnits BaseUnits() const { return m_baseUnits; }

    // Ends the dialog and stops its timers.
    void done(int nResult) override;

protected:
    // The standard dialog initialisation: nothing to do; returns true.
    virtual bool OnInitDialog();

    // Sees every key of the dialog and its widgets before they do; true when the key is
    // consumed. The base is the standard dialog pre-translation: Enter ends the dialog
    // with Accepted, Escape with Rejected, Alt+F4 closes the window; every other key goes
    // on to the widgets.
    virtual bool PreTranslateMessage(const KeyMessage& message);

    // The standard handling of a timer: nothing.
    virtual void OnTimer(int nIdEvent);

    // The window is being closed (close box, Alt+F4, close()). The standard close
    // handling ends the dialog with Rejected; an override that does not call it keeps the
    // window open.
    virtual void OnClose();

    virtual void OnButtonClicked(int nId);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct ControlEntry {
        ControlEntry(int nIdIn, ControlKind kindIn, QWidget* pWidgetIn)
            : nId(nIdIn), kind(kindIn), pWidget(pWidgetIn) {}
        const int nId;
        const ControlKind kind;
        QWidget* const pWidget;
        std::atomic<bool> bVisible{true};
    };

    const ControlEntry* FindControl(int nId) const;
    ControlEntry* FindControl(int nId);
    bool SetControlVisible(int nId, bool bVisible);
    QWidget* CreateControl(const ControlTemplate& control);
    bool IsOwnKeyTarget(const QObject* watched) const;
    void KillAllTimers();
    void TellStepShown();

    UserPrompts& m_prompts;
    QFont m_font;
    DialogBaseUnits m_baseUnits;
    // Built once in the constructor and never resized, so that IsControlVisible may
    // walk it from another thread.
    std::deque<ControlEntry> m_controls;
    std::map<int, int> m_timers;  // timer id of the program -> Qt's timer id
    QEvent* m_pKeyInDelivery = nullptr;
    std::span<const AccessibleText> m_accessibleTexts;
    int m_nStepTold = 0;  // the step label screen readers were last told of
};

}  // namespace ui
