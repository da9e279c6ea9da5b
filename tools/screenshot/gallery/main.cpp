// lumara-gallery: pictures of every window of the program, in English and
// Chinese, against the simulated device (see Gallery.h for adding a shot).
//
//   lumara-gallery [--out DIR] [--only NAME | --part K/N] [--list]
//
// Writes DIR/NAME-en.png and DIR/NAME-zh.png (DIR defaults to
// /tmp/lumara-gallery), each language in a process of its own started from
// this one, then checks that every picture is there and is not blank.
// --part K/N takes the K-th of N parts of the shots (every N-th from the
// K-th), so that the parts, each a test of its own, take them all. Runs
// on Qt's offscreen platform with a 1400 x 800 screen unless
// QT_QPA_PLATFORM names another (an X server: QT_QPA_PLATFORM=xcb).
#include "app/MainWindow.h"
#include "link/LinkGlobals.h"
#include "platform/Display.h"
#include "tests/app/ViewSeam.h"
#include "tests/link/SessionSeam.h"
#include "tools/screenshot/gallery/ProgramGallery.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

const char* const kLanguages[] = {"en", "zh"};

// The network side: no adapter on the device's subnet and no answer to a
// ping, so that the view links over the simulated USB side, until a shot asks
// for the device over the network; then loopback is the only adapter and the
// device answers (nothing leaves 127.0.0.1).
class OfferedAdapters : public INetAdapters {
public:
    std::vector<NetAdapter> List() override {
        if (!offered) return {};
        return {{"127.0.0.1", "255.0.0.0"}};
    }
    std::atomic<bool> offered{false};
};
class OfferedPinger : public IPinger {
public:
    bool Ping(const std::string&, int, const CancelCheck&) override { return offered.load(); }
    std::atomic<bool> offered{false};
};

class Runner : public ProgramGallery {
public:
    Runner() : Runner(new OfferedAdapters, new OfferedPinger) {}
    ~Runner() override { unsetenv("LUMARA_DEVICE_ADDRESS"); }

    bool Start(const char* language) {
        app_.Settings().Write("DspMcu", "Language",
                              std::strcmp(language, "zh") == 0 ? "Chinese" : "English");
        if (!app_.InitInstance({}) || !view_) return false;
        // The top-left corner, so that popups open where they would on a desktop.
        app_.MainFrame()->move(0, 0);
        // The first connection attempt links the simulated device and reads its data.
        return WaitForData(0);
    }
    void Stop() { app_.ExitInstance(); }

    bool GoOnline() override {
        const int before = view_->loads;
        Seam(*view_).Opener().ConnectUsb();
        return WaitForData(before);
    }
    bool GoOnlineOverNetwork() override {
        if (!GoOffline()) return false;
        if (server_.Port() == 0 && !server_.Start(0)) return false;
        const std::string address = "127.0.0.1:" + std::to_string(server_.Port());
        setenv("LUMARA_DEVICE_ADDRESS", address.c_str(), 1);
        Seam(*view_).ResetModuleAddress();
        Offer(true);
        const int before = view_->loads;
        Seam(*view_).SetModuleReachable(true);
        return Seam(*view_).Opener().NetConnect() && WaitForData(before);
    }
    // The network is taken away first, so that its probe links nothing again.
    bool GoOffline() override {
        if (adapters_->offered.load()) {
            Offer(false);
            Seam(*view_).SetModuleReachable(false);
            unsetenv("LUMARA_DEVICE_ADDRESS");
            Seam(*view_).ResetModuleAddress();
        }
        return ProgramGallery::GoOffline();
    }

private:
    Runner(OfferedAdapters* adapters, OfferedPinger* pinger)
        : ProgramGallery("/dev/hidraw-sim", std::unique_ptr<INetAdapters>(adapters),
                         std::unique_ptr<IPinger>(pinger)),
          adapters_(adapters), pinger_(pinger) {
        hid_.Plug(devicePath_, &device_);
    }
    void Offer(bool on) {
        adapters_->offered = on;
        pinger_->offered = on;
    }

    OfferedAdapters* adapters_; // owned by the program's side
    OfferedPinger* pinger_;
    sim::SimTcpServer server_{device_};
};

// The shots a run takes: all, the one named, or a part of them.
struct Selection {
    QString only;
    int part = 1, parts = 1;
    bool Takes(size_t index, const Shot& shot) const {
        if (!only.isEmpty()) return shot.name == only;
        return static_cast<int>(index % static_cast<size_t>(parts)) == part - 1;
    }
    QStringList Args() const {
        if (!only.isEmpty()) return {QStringLiteral("--only"), only};
        return {QStringLiteral("--part"), QStringLiteral("%1/%2").arg(part).arg(parts)};
    }
};

// One language: every shot (or the selected ones) into out.
int RunLanguage(const char* language, const QString& out, const Selection& selection) {
    Runner runner;
    if (!runner.Start(language)) {
        std::fprintf(stderr,
                     "lumara-gallery: the program did not load the simulated device's data\n");
        return 1;
    }
    int failures = 0;
    const std::vector<Shot>& shots = Shots();
    for (size_t i = 0; i < shots.size(); ++i) {
        const Shot& shot = shots[i];
        if (!selection.Takes(i, shot)) continue;
        // Each shot named as it starts: a run its time limit ends says where
        // it was.
        std::printf("%s: %s\n", language, qPrintable(shot.name));
        std::fflush(stdout);
        Pose pose = shot.pose(runner);
        runner.Settle();
        QImage picture = pose.picture;
        if (picture.isNull() && pose.window) picture = Gallery::Compose(pose.window, pose.over);
        const QString file = QDir(out).filePath(shot.name + QLatin1Char('-') +
                                                QLatin1String(language) + QStringLiteral(".png"));
        if (picture.isNull() || !picture.save(file)) {
            std::fprintf(stderr, "lumara-gallery: no picture of %s\n", qPrintable(shot.name));
            ++failures;
        }
        if (pose.undo) pose.undo();
        runner.Settle();
        // The next shot starts linked, as every shot does.
        if (!runner.View().IsConnected() && !runner.GoOnline()) {
            std::fprintf(stderr, "lumara-gallery: %s left the device unlinked\n",
                         qPrintable(shot.name));
            ++failures;
        }
    }
    runner.Stop();
    return failures ? 1 : 0;
}

// A picture that is there, and shows more than a blank or a single colour.
QString CheckPicture(const QString& file) {
    QImage image(file);
    if (image.isNull()) return QStringLiteral("missing or not a picture");
    image = image.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    // The start page, the plainest window, has six colours; a blank picture one.
    return colours.size() < 4 ? QStringLiteral("blank (%1 colours)").arg(colours.size())
                              : QString();
}

int Usage() {
    std::fprintf(stderr, "usage: lumara-gallery [--out DIR] [--only NAME | --part K/N] [--list]\n");
    return 2;
}

// "K/N" with 1 <= K <= N.
bool ReadPart(const char* text, Selection& selection) {
    const QStringList numbers = QString::fromLatin1(text).split(QLatin1Char('/'));
    if (numbers.size() != 2) return false;
    bool partOk = false, partsOk = false;
    selection.part = numbers[0].toInt(&partOk);
    selection.parts = numbers[1].toInt(&partsOk);
    return partOk && partsOk && selection.part >= 1 && selection.part <= selection.parts;
}

// Qt's offscreen platform with a screen as large as a desktop's, unless
// another platform is asked for.
void ChoosePlatform(const QString& folder) {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty() && asked != "offscreen") return;
    const QString config = QDir(folder).filePath(QStringLiteral("offscreen.json"));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"({"screens": [{"name": "gallery", "x": 0, "y": 0, "width": 1400, "height": 800,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
}

} // namespace

int main(int argc, char** argv) {
    QString out = QStringLiteral("/tmp/lumara-gallery");
    Selection selection;
    const char* language = nullptr;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            selection.only = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--part") == 0 && i + 1 < argc) {
            if (!ReadPart(argv[++i], selection)) return Usage();
        } else if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc)
            language = argv[++i];
        else if (std::strcmp(argv[i], "--list") == 0)
            list = true;
        else
            return Usage();
    }
    if (list) {
        for (const Shot& shot : Shots())
            std::printf("%s\n", qPrintable(shot.name));
        return 0;
    }
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "lumara-gallery: cannot make %s\n", qPrintable(out));
        return 1;
    }
    out = QDir(out).absolutePath();

    if (language) {
        // One language, in this process. The offscreen platform's notes on
        // what it cannot do (raise, grab the keyboard, masks) say nothing here.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                  const QString& text) {
            if (!text.startsWith(QLatin1String("This plugin does not support")))
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        });
        platform::PrepareDisplay();
        QApplication qt(argc, argv);
        // A steady text cursor: a blinking one is drawn or not by the moment
        // of the grab, and the pictures must be the same at every run.
        QApplication::setCursorFlashTime(0);
        return RunLanguage(language, out, selection);
    }

    // Each language in a process of its own: the language is the program's
    // from its start, as a user who set it would see it.
    QCoreApplication self(argc, argv);
    QTemporaryDir scratch;
    ChoosePlatform(scratch.path());
    // Times shown (the note of unfinished work names when it was kept) read
    // the same wherever the gallery is taken.
    setenv("TZ", "UTC", 1);
    tzset();
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", scratch.path().toLocal8Bit());
    // Both languages at once.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const char* lang : kLanguages) {
        const QStringList args = QStringList{QStringLiteral("--out"), out,
                                             QStringLiteral("--language"), QLatin1String(lang)} +
                                 selection.Args();
        runs.push_back(std::make_unique<QProcess>());
        // Settings and state folders of its own, never the user's: the
        // pictures do not follow a developer's files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = QDir(scratch.path()).filePath(QLatin1String(lang));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
        runs.back()->setProcessEnvironment(env);
        runs.back()->setProcessChannelMode(QProcess::ForwardedChannels);
        runs.back()->start(QCoreApplication::applicationFilePath(), args);
    }
    // A wait no test outlasts (ten minutes): a test's own time limit, not
    // the pace of a loaded machine, ends one that hangs.
    int failures = 0;
    for (auto& run : runs)
        if (!run->waitForFinished(10 * 60 * 1000) || run->exitStatus() != QProcess::NormalExit ||
            run->exitCode() != 0)
            ++failures;
    int pictures = 0;
    const std::vector<Shot>& shots = Shots();
    for (size_t i = 0; i < shots.size(); ++i) {
        const Shot& shot = shots[i];
        if (!selection.Takes(i, shot)) continue;
        for (const char* lang : kLanguages) {
            const QString file = QDir(out).filePath(shot.name + QLatin1Char('-') +
                                                    QLatin1String(lang) + QStringLiteral(".png"));
            const QString fault = CheckPicture(file);
            if (fault.isEmpty()) {
                ++pictures;
                continue;
            }
            std::fprintf(stderr, "lumara-gallery: %s: %s\n", qPrintable(file), qPrintable(fault));
            ++failures;
        }
    }
    std::printf("%d pictures in %s\n", pictures, qPrintable(out));
    return failures ? 1 : 0;
}
