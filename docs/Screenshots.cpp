// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the pictures of the user guide from the programs themselves: each
// tool's real dialog against its simulated device, walked step by step as a
// user walks it (the device's axes moved through its panel, SPACE pressed),
// every step grabbed, with the panel and the message boxes a user meets.
//
//   vyrn_screenshots FOLDER           writes FOLDER/*.png
//   vyrn_screenshots --check FOLDER   compares FOLDER/*.png with what the programs show
//   --windows before FOLDER           only the dialogs and panels, no message box: what
//                                     two platforms' pictures must share (a message box
//                                     sizes itself by the platform)
//
// It runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "VyrnCalibration/VyrnCalibrationDlg.h"
#include "VyrnJoystickCalibration/VyrnJoystickCalibrationDlg.h"
#include "VyrnJoystickCalibration/resource.h"
#include "platform/hid/sim/SimHidBackend.h"
#include "platform/ui/QtUserPrompts.h"
#include "platform/ui/StatusLine.h"
#include "simdevice/JoystickModel.h"
#include "simdevice/ThrottleModel.h"
#include "simdevice/panel/JoystickPanel.h"
#include "simdevice/panel/ThrottlePanel.h"

namespace {

using Axis = ThrottleModel::Axis;

QDir g_output;
// When the backup in the picture of a failed write was made.
constexpr std::time_t kBackupTime = 1'800'000'000;
bool g_bCheck = false;
bool g_bBoxes = true;
int g_nFailures = 0;

void Fail(const QString& what) {
    std::fprintf(stderr, "vyrn_screenshots: %s\n", qPrintable(what));
    ++g_nFailures;
}

// A committed screenshot still shows what the program shows when it has the
// same size and at most a few pixels differ clearly: another build of the font
// renderer may shade the edges of the glyphs a little differently, but a
// changed text, control or picture changes far more pixels than that.
bool LooksTheSame(const QImage& committed, const QImage& shown) {
    if (committed.size() != shown.size()) {
        return false;
    }
    const QImage a = committed.convertToFormat(QImage::Format_ARGB32);
    const QImage b = shown.convertToFormat(QImage::Format_ARGB32);
    constexpr int kClearDifference = 64;                           // of 255, in any channel
    const qint64 allowed = qint64{a.width()} * a.height() / 2000;  // 0.05 %
    qint64 different = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = lineA[x], q = lineB[x];
            const int delta =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            different += delta > kClearDifference ? 1 : 0;
        }
    }
    return different <= allowed;
}

void Store(const QImage& image, const QString& name) {
    const QString path = g_output.filePath(name + QStringLiteral(".png"));
    if (!g_bCheck) {
        if (!image.save(path)) {
            Fail(QStringLiteral("cannot write %1").arg(path));
        }
        return;
    }
    if (!LooksTheSame(QImage(path), image)) {
        Fail(QStringLiteral("%1 is not what the program shows now: run docs/make-screenshots")
                 .arg(path));
    }
}

void Save(QWidget& widget, const QString& name) {
    Store(widget.grab().toImage(), name);
}

// Runs the event loop until done holds; false when 5 s passed first.
bool WaitUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Waits until the device has sent enough reports after a move for the
// reader thread to have taken the new readings.
void LetReadingsArrive(const FirmwareModel& model) {
    const uint64_t from = model.ReportsSent();
    if (!WaitUntil([&] { return model.ReportsSent() >= from + 50; })) {
        Fail(QStringLiteral("the simulated %1 sends no reports").arg(model.Name().c_str()));
    }
}

// A SPACE press and its release, as the keyboard sends them to the dialog.
void PressSpace(QWidget& dialog) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&dialog, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&dialog, &release);
}

// Grabs each message box a program shows under the name given beforehand,
// then dismisses it as the user would with OK.
class MessageBoxGrabber {
public:
    MessageBoxGrabber() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start(10);
    }

    void Expect(const QString& name) { m_name = name; }
    bool Grabbed() const { return m_name.isEmpty(); }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        if (m_name.isEmpty()) {
            Fail(QStringLiteral("an unexpected message box: %1").arg(box->text()));
        } else {
            if (g_bBoxes) {
                Save(*box, m_name);
            }
            m_name.clear();
        }
        // The default answer, as the user's Enter gives it: OK, or No to a question.
        if (QAbstractButton* answer = box->defaultButton()) {
            answer->click();
        } else {
            box->accept();
        }
    }

    QTimer m_poll;
    QString m_name;
};

// A folder for the program to run in, holding its defaults file when sample
// is given: the program reads it from the working directory.
class RunFolder {
public:
    explicit RunFolder(const char* sample = nullptr) {
        if (sample != nullptr) {
            const QString source = QStringLiteral(VYRN_SOURCE_DIR "/") + QString::fromUtf8(sample);
            QFile::copy(source, m_folder.filePath(QFileInfo(source).fileName()));
        }
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_folder.path());
    }
    ~RunFolder() { QDir::setCurrent(m_previous); }

private:
    QTemporaryDir m_folder;
    QString m_previous;
};

// The dialog and its panel side by side, as --simulate opens them.
void SaveSideBySide(QWidget& dialog, QWidget& panel, const QString& name) {
    const QPixmap left = dialog.grab();
    const QPixmap right = panel.grab();
    const int gap = 12;
    QImage both(left.width() + gap + right.width(), std::max(left.height(), right.height()),
                QImage::Format_ARGB32);
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(left.width() + gap, 0, right);
    painter.end();
    Store(both, name);
}

// The status line of a dialog. Only one program's resource ids can be
// included here; both give the status line and the first step labels the
// same ids.
QString StatusOf(const ui::DialogBase& dialog) {
    return ui::StatusText(dialog, IDC_STATUS_TEXT);
}

// Unplugs a tool's simulated device, waits until its dialog says so, grabs
// the dialog as name, and plugs the device in again.
void UnplugAndGrab(SimHidBackend& backend, SimHidBackend::DeviceId id, ui::DialogBase& dialog,
                   const QString& unplugged, const QString& name) {
    backend.Unplug(id);
    if (!WaitUntil([&] { return StatusOf(dialog) == unplugged; })) {
        Fail(QStringLiteral("%1: the status line does not tell of the unplug").arg(name));
    }
    Save(dialog, name);
    backend.Replug(id);
}

// The panel shows the device's EEPROM as its refresh timer last found it.
void LetPanelRefresh() {
    const QDeadlineTimer refreshed(250);
    WaitUntil([&] { return refreshed.hasExpired(); });
}

// A tool as --simulate starts it, in a folder of its own with the shipped
// sample: its dialog, and beside it the panel of a simulated device, both up
// and showing the device's first readings.
template <class Dialog, class Model, class Panel>
struct SimulatedTool {
    explicit SimulatedTool(const char* sample)
        : folder(sample), id(backend.Attach(model)), panel(backend, id), dialog(backend, prompts) {
        dialog.StartModeless();
        panel.PlaceBeside(dialog);
        LetReadingsArrive(*model);
        LetPanelRefresh();
    }

    RunFolder folder;
    SimHidBackend backend;
    const std::shared_ptr<Model> model = std::make_shared<Model>();
    const SimHidBackend::DeviceId id;
    Panel panel;
    ui::QtUserPrompts prompts;
    Dialog dialog;
};

// The six steps of the throttle that end with SPACE.
constexpr int kThrottleSteps = 6;

// What the user does at a step before the SPACE that leaves it, through the
// panel, and the readings of it reaching the dialog.
void MoveThrottleForStep(SimulatedTool<CVyrnCalibrationDlg, ThrottleModel, ThrottlePanel>& tool,
                         int step) {
    static const std::vector<std::pair<Axis, uint16_t>> kMoves[kThrottleSteps] = {
        {},                                                 // couple the levers
        {{Axis::SlewX, 0x0300}, {Axis::SlewY, 0x0280}},     // sweep the slew control...
        {{Axis::SlewX, 0x8010}, {Axis::SlewY, 0x7FF0}},     // ...and let it go to the centre
        {{Axis::LeftLever, 0x0500}, {Axis::Trim, 0xFE00}},  // MAX and INCR
        {{Axis::LeftLever, 0xFA00}, {Axis::Trim, 0x0200}},  // OFF and DECR
        {{Axis::LeftLever, 0xE000}, {Axis::Trim, 0x7F80}},  // IDLE and the centre detent
    };
    if (step == 1) {
        // The sweep reaches the other corner before it comes back.
        tool.panel.SetAxis(Axis::SlewX, 0xFD00);
        tool.panel.SetAxis(Axis::SlewY, 0xFC80);
        LetReadingsArrive(*tool.model);
    }
    for (const auto& [axis, reading] : kMoves[step]) {
        tool.panel.SetAxis(axis, reading);
    }
    LetReadingsArrive(*tool.model);
}

void ThrottleSteps(MessageBoxGrabber& boxes) {
    SimulatedTool<CVyrnCalibrationDlg, ThrottleModel, ThrottlePanel> tool(
        "VyrnCalibration/vyrn_calibration.txt");
    auto& dialog = tool.dialog;
    auto& panel = tool.panel;
    Save(dialog, QStringLiteral("throttle-step1"));
    SaveSideBySide(dialog, panel, QStringLiteral("throttle-simulate"));

    for (int step = 0; step < kThrottleSteps; ++step) {
        MoveThrottleForStep(tool, step);
        if (step == 2) {
            // The user pulls the cable at step 3 and plugs it in again.
            UnplugAndGrab(tool.backend, tool.id, dialog,
                          QStringLiteral("Throttle unplugged. Plug it in again."),
                          QStringLiteral("throttle-unplugged"));
            if (!WaitUntil([&] { return dialog.IsConnected(); })) {
                Fail(QStringLiteral("the replugged throttle was not opened again"));
            }
            LetReadingsArrive(*tool.model);
        }
        PressSpace(dialog);
        Save(dialog, QStringLiteral("throttle-step%1").arg(step + 2));
    }
    LetPanelRefresh();
    Save(panel, QStringLiteral("throttle-panel"));

    // Step 7: the user unplugs the throttle; the tool says it is done.
    boxes.Expect(QStringLiteral("throttle-completed"));
    tool.backend.Unplug(tool.id);
    if (!WaitUntil([&] { return !dialog.isVisible() && boxes.Grabbed(); })) {
        Fail(QStringLiteral("the throttle dialog did not end at the unplug"));
    }
}

void JoystickSteps(MessageBoxGrabber& boxes) {
    SimulatedTool<CVyrnJoystickCalibrationDlg, JoystickModel, JoystickPanel> tool(
        "VyrnJoystickCalibration/vyrnJoystickCalibration.txt");
    auto& dialog = tool.dialog;
    auto& panel = tool.panel;
    Save(dialog, QStringLiteral("joystick-step1"));

    struct Step {
        uint16_t x, y;
        int nNextLabel;
    };
    // The user pulls the cable at step 2: the tool starts again at step 1.
    panel.SetStick(0x8000, 0x8000);
    LetReadingsArrive(*tool.model);
    PressSpace(dialog);
    UnplugAndGrab(tool.backend, tool.id, dialog,
                  QStringLiteral("Joystick unplugged. Plug it in again, then press SPACE."),
                  QStringLiteral("joystick-unplugged"));
    LetReadingsArrive(*tool.model);

    const Step steps[] = {
        {0x8000, 0x8000, IDC_STEP2_TEXT},  // centred
        {0x8000, 0x0800, IDC_STEP3_TEXT},  // up
        {0xF800, 0x8000, IDC_STEP4_TEXT},  // right
        {0x8000, 0xF800, IDC_STEP5_TEXT},  // down
        {0x0800, 0x8000, IDC_STEP6_TEXT},  // left: the summary, then the write
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        panel.SetStick(steps[i].x, steps[i].y);
        LetReadingsArrive(*tool.model);
        if (steps[i].nNextLabel == IDC_STEP6_TEXT) {
            boxes.Expect(QStringLiteral("joystick-summary"));
        }
        PressSpace(dialog);
        if (!dialog.IsControlVisible(steps[i].nNextLabel)) {
            Fail(QStringLiteral("joystick step %1 did not pass its check").arg(i + 1));
        }
        Save(dialog, QStringLiteral("joystick-step%1").arg(i + 2));
    }
    if (!boxes.Grabbed()) {
        Fail(QStringLiteral("no summary box at the end of the joystick's steps"));
    }
    LetPanelRefresh();
    Save(panel, QStringLiteral("joystick-panel"));
    dialog.close();
}

// The message a calibration meets when the throttle ignores its writes: the
// read-back finds the old bytes, and the box says where the backup is.
void ReadBackFailure(MessageBoxGrabber& boxes) {
    SimulatedTool<CVyrnCalibrationDlg, ThrottleModel, ThrottlePanel> tool(
        "VyrnCalibration/vyrn_calibration.txt");
    // One name for the backup on every run, so that the picture stays the same.
    tool.dialog.DeviceSteps().SetBackupTime(kBackupTime);
    tool.model->SetIgnoreWrites(true);
    boxes.Expect(QStringLiteral("throttle-write-failed"));
    for (int step = 0; step < kThrottleSteps; ++step) {
        MoveThrottleForStep(tool, step);
        PressSpace(tool.dialog);
    }
    if (!boxes.Grabbed()) {
        Fail(QStringLiteral("no \"Cannot write EEPROM!\" when the throttle ignores writes"));
    }
    tool.dialog.close();
}

// The boxes a user meets when a tool cannot reach the device or its file.
void FailureBoxes(MessageBoxGrabber& boxes) {
    {
        RunFolder folder("VyrnCalibration/vyrn_calibration.txt");
        SimHidBackend backend;
        const SimHidBackend::DeviceId id =
            backend.Attach(std::make_shared<ThrottleModel>(), {.path = "/dev/hidraw3"});
        backend.SetOpenError(id, EACCES);
        ui::QtUserPrompts prompts;
        CVyrnCalibrationDlg dialog(backend, prompts);
        boxes.Expect(QStringLiteral("fail-on-createfile"));
        dialog.StartModeless();
        dialog.close();
    }
    {
        RunFolder folder;  // no defaults file
        SimHidBackend backend;
        ui::QtUserPrompts prompts;
        CVyrnCalibrationDlg dialog(backend, prompts);
        boxes.Expect(QStringLiteral("error-loading"));
        dialog.StartModeless();
        // Without a throttle SPACE looks for one and says it found none.
        PressSpace(dialog);
        Save(dialog, QStringLiteral("throttle-no-device"));
        dialog.close();
    }
    {
        // SPACE pressed through the steps without moving the throttle.
        RunFolder folder("VyrnCalibration/vyrn_calibration.txt");
        SimHidBackend backend;
        const auto model = std::make_shared<ThrottleModel>();
        backend.Attach(model);
        ui::QtUserPrompts prompts;
        CVyrnCalibrationDlg dialog(backend, prompts);
        dialog.StartModeless();
        LetReadingsArrive(*model);
        boxes.Expect(QStringLiteral("throttle-range-question"));
        for (int step = 1; step <= 6; ++step) {
            PressSpace(dialog);
        }
        if (!dialog.IsControlVisible(IDC_STEP2_TEXT) || dialog.IsControlVisible(IDC_STEP3_TEXT)) {
            Fail(QStringLiteral("No to the range question did not go back to step 2"));
        }
        dialog.close();
    }
    if (!boxes.Grabbed()) {
        Fail(QStringLiteral("a failure box did not appear"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    int nArg = 1;
    g_bCheck = nArg < argc && std::strcmp(argv[nArg], "--check") == 0;
    nArg += g_bCheck ? 1 : 0;
    g_bBoxes = !(nArg < argc && std::strcmp(argv[nArg], "--windows") == 0);
    nArg += g_bBoxes ? 0 : 1;
    if (argc != nArg + 1) {
        std::fprintf(stderr, "usage: vyrn_screenshots [--check] [--windows] FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // Absolute: the programs run in folders of their own.
    g_output = QDir(QDir(QString::fromLocal8Bit(argv[argc - 1])).absolutePath());
    if (!g_bCheck && !g_output.mkpath(QStringLiteral("."))) {
        Fail(QStringLiteral("cannot make %1").arg(g_output.path()));
        return 1;
    }
    // The tools keep backups and the simulated EEPROMs in the user's state
    // folder: here one of our own, the same path on every run, and backups
    // named in one time zone.
    const QString state = QDir::temp().filePath(QStringLiteral("vyrn-screenshots"));
    QDir(state).removeRecursively();
    qputenv("XDG_STATE_HOME", state.toLocal8Bit());
    qputenv("TZ", "UTC");
    tzset();
    MessageBoxGrabber boxes;
    ThrottleSteps(boxes);
    JoystickSteps(boxes);
    if (g_bBoxes) {
        ReadBackFailure(boxes);
        FailureBoxes(boxes);
    }
    QDir(state).removeRecursively();
    return g_nFailures == 0 ? 0 : 1;
}
