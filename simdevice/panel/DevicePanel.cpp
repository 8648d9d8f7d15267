// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdevice/panel/DevicePanel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int kGap = 12;  // between the tool's window and the panel

}  // namespace

DevicePanel::DevicePanel(const QString& title, SimHidBackend& backend, SimHidBackend::DeviceId id,
                         int nFirstAddress, int nCount)
    : m_backend(backend),
      m_id(id),
      m_pAxisArea(new QVBoxLayout),
      m_pPlugged(new QCheckBox(QStringLiteral("Plugged in"))),
      m_pIgnoreWrites(new QCheckBox(QStringLiteral("Ignore writes"))),
      m_pEepromCaption(
          new QLabel(QStringLiteral("EEPROM %1 to %2 (the last write's changes highlighted)")
                         .arg(nFirstAddress)
                         .arg(nFirstAddress + nCount - 1))),
      m_pEeprom(new EepromView(nFirstAddress, nCount)) {
    setWindowTitle(title);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_pAxisArea);
    KeepKeyboardAway(m_pPlugged);
    m_pPlugged->setChecked(m_backend.IsPlugged(m_id));
    connect(m_pPlugged, &QCheckBox::toggled, this, [this](bool bPlugged) {
        if (bPlugged && !m_backend.IsPlugged(m_id)) {
            m_backend.Replug(m_id);
        } else if (!bPlugged && m_backend.IsPlugged(m_id)) {
            m_backend.Unplug(m_id);
        }
    });
    layout->addWidget(m_pPlugged);
    layout->addWidget(m_pEepromCaption);
    layout->addWidget(m_pEeprom);
    auto* faults = new QHBoxLayout;
    KeepKeyboardAway(m_pIgnoreWrites);
    connect(m_pIgnoreWrites, &QCheckBox::toggled, this, [this](bool bIgnore) {
        if (const auto model = Model()) {
            model->SetIgnoreWrites(bIgnore);
        }
    });
    faults->addWidget(m_pIgnoreWrites);
    faults->addStretch();
    AddButton(faults, QStringLiteral("Erase EEPROM"), [this] {
        if (const auto model = Model()) {
            model->EraseEeprom();
        }
        Refresh();
    });
    layout->addLayout(faults);
    layout->addStretch();

    connect(&m_refresh, &QTimer::timeout, this, [this] { Refresh(); });
    m_refresh.start(100);
    Refresh();
}

void DevicePanel::PlaceBeside(QWidget& window) {
    window.adjustSize();
    adjustSize();
    const QRect available = window.screen()->availableGeometry();
    const auto [dialogAt, panelAt] =
        Arrange(available, window.frameGeometry().size(), frameGeometry().size());
    // A window manager may still place them as it likes.
    window.move(dialogAt);
    move(panelAt);
    m_pTool = &window;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        show();
        return;
    }
    // A Wayland compositor places every window itself and ignores where a
    // program moves it, except for a popup, which it places where the program
    // asks, beside the window it belongs to, and moves along with it. The
    // panel becomes such a popup of the dialog: one that takes no input grab
    // and no keyboard, shown once the dialog is, at the right of the dialog's
    // window as Qt now has it (a shown window's own place is unknown to it).
    setWindowFlags(windowFlags() | Qt::ToolTip);
    m_bPopup = true;
    window.winId();
    winId();
    windowHandle()->setTransientParent(window.windowHandle());
    const auto showBeside = [this] { ShowBesideTool(); };
    if (window.isVisible()) {
        showBeside();
        return;
    }
    connect(
        window.windowHandle(), &QWindow::visibleChanged, this,
        [this, showBeside](bool bVisible) {
            if (bVisible && !isVisible()) {
                showBeside();
            }
        },
        Qt::QueuedConnection);
}

std::pair<QPoint, QPoint> DevicePanel::Arrange(const QRect& available, const QSize& dialog,
                                               const QSize& panel) {
    // Keeps a window of size on the free area, its top left corner first.
    const auto onScreen = [&](QPoint at, const QSize& size) {
        at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width())));
        at.setY(
            std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height())));
        return at;
    };
    // Side by side, the two centred, where they fit.
    const int width = dialog.width() + kGap + panel.width();
    if (width <= available.width()) {
        const QPoint dialogAt = onScreen(
            QPoint(available.left() + (available.width() - width) / 2,
                   available.top() +
                       (available.height() - std::max(dialog.height(), panel.height())) / 2),
            dialog);
        return {dialogAt, onScreen(dialogAt + QPoint(dialog.width() + kGap, 0), panel)};
    }
    // One above the other, where they fit that way.
    const int height = dialog.height() + kGap + panel.height();
    if (height <= available.height()) {
        const QPoint dialogAt =
            onScreen(QPoint(available.left() + (available.width() - dialog.width()) / 2,
                            available.top() + (available.height() - height) / 2),
                     dialog);
        return {dialogAt, onScreen(dialogAt + QPoint(0, dialog.height() + kGap), panel)};
    }
    // A screen too small for both: the dialog at the left, the panel at the
    // right, over as little of the dialog as the screen allows.
    const QPoint dialogAt = onScreen(available.topLeft(), dialog);
    return {dialogAt,
            onScreen(QPoint(available.right() + 1 - panel.width(), available.top()), panel)};
}

void DevicePanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (m_pTool == nullptr) {
        return;
    }
    // The popup has no close box: the compositor took it away, as it takes
    // popups away when another window (a message box) comes up. The tool
    // goes on, and the panel comes back when the dialog has the keyboard
    // again.
    if (m_bPopup) {
        disconnect(m_comeBack);
        m_comeBack =
            connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
                if (m_pTool && focused == m_pTool->windowHandle()) {
                    disconnect(m_comeBack);
                    ShowBesideTool();
                }
            });
        return;
    }
    // A tool whose device panel is gone can no longer be worked.
    m_pTool->close();
}

void DevicePanel::ShowBesideTool() {
    const QRect frame = m_pTool->windowHandle()->frameGeometry();
    move(frame.right() + 1 + kGap, frame.top());
    show();
}

QPushButton* DevicePanel::AddButton(QLayout* layout, const QString& text,
                                    const std::function<void()>& action) {
    auto* button = new QPushButton(text);
    KeepKeyboardAway(button);
    connect(button, &QPushButton::clicked, this, action);
    layout->addWidget(button);
    return button;
}

std::shared_ptr<FirmwareModel> DevicePanel::Model() const {
    return std::dynamic_pointer_cast<FirmwareModel>(m_backend.Model(m_id));
}

void DevicePanel::KeepKeyboardAway(QWidget* widget) {
    widget->setFocusPolicy(Qt::NoFocus);
}

QString DevicePanel::HexReading(uint16_t reading) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(reading, 4, 16, QLatin1Char('0')).toUpper();
}

void DevicePanel::Refresh() {
    const bool bPlugged = m_backend.IsPlugged(m_id);
    if (m_pPlugged->isChecked() != bPlugged) {
        const QSignalBlocker quiet(m_pPlugged);
        m_pPlugged->setChecked(bPlugged);
    }
    if (const auto model = Model()) {
        // A fresh unit plugged in starts with writes taken, whatever the switch said.
        if (m_pIgnoreWrites->isChecked() != model->IgnoresWrites()) {
            const QSignalBlocker quiet(m_pIgnoreWrites);
            m_pIgnoreWrites->setChecked(model->IgnoresWrites());
        }
        const auto eeprom = model->Eeprom();
        const auto changed = model->LastWriteChanged();
        m_pEeprom->SetContents(eeprom, changed);
    }
    OnRefresh();
}
