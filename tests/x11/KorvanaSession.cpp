#include "tests/x11/KorvanaSession.h"

#include "tools/sample/SamplePackage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace {

QImage Picture(const QString &name)
{
    return QImage(QDir(KorvanaSession::skinDirectory()).filePath(name)).convertToFormat(QImage::Format_RGB32);
}

} // namespace

bool SkinLooks::load(QString *error)
{
    const QImage whole = Picture(QStringLiteral("background.png"));
    background = whole;
    fileHighlighted = Picture(QStringLiteral("file_1.png"));
    startHighlighted = Picture(QStringLiteral("start_1.png"));
    exitHighlighted = Picture(QStringLiteral("exit_1.png"));
    bannerColour = Picture(QStringLiteral("banner_color.png"));
    sampleBanner = Picture(QStringLiteral("sample_banner.bmp"));
    for (const QImage *picture : {&background, &fileHighlighted, &startHighlighted, &exitHighlighted,
                                  &bannerColour, &sampleBanner}) {
        if (picture->isNull()) {
            *error = QStringLiteral("the artwork is missing in ") + KorvanaSession::skinDirectory();
            return false;
        }
    }
    return true;
}

bool WriteSamplePackage(const QString &path, QString *error)
{
    PackageContents contents = SamplePackageContents();
    QFile banner(QDir(KorvanaSession::skinDirectory()).filePath(QStringLiteral("sample_banner.bmp")));
    if (!banner.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no sample banner: ") + banner.fileName();
        return false;
    }
    contents.Banner = banner.readAll().toStdString();
    if (!WritePackageFile(QFile::encodeName(path).toStdString(), contents)) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

KorvanaSession::~KorvanaSession()
{
    stop();
}

QString KorvanaSession::programPath()
{
    return QStringLiteral(KORVANA_PROGRAM_PATH);
}

QString KorvanaSession::skinDirectory()
{
    return QStringLiteral(KORVANA_SKIN_DIR);
}

bool KorvanaSession::start(const QString &workDir, const QStringList &simulatorOptions, int timeoutMs)
{
    if (!m_looks.load(&m_error))
        return false;
    if (!m_display.start(timeoutMs)) {
        m_error = m_display.errorText();
        return false;
    }
    m_x = std::make_unique<XDriver>(m_display.name());
    if (!m_x->isReady()) {
        m_error = m_x->errorText();
        return false;
    }
    if (!m_sim.start(simulatorOptions, timeoutMs)) {
        m_error = m_sim.errorText();
        return false;
    }

    // The program's own settings and caches stay in the work folder.
    QDir(workDir).mkpath(QStringLiteral(".home/runtime"));
    const QString home = QDir(workDir).filePath(QStringLiteral(".home"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), m_display.name());
    environment.insert(QStringLiteral("KORVANA_COM1"), m_sim.slavePath());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    m_program.setProcessEnvironment(environment);
    m_program.setWorkingDirectory(workDir);
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(programPath(), {});
    if (!m_program.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("the program did not start: ") + m_program.errorString();
        return false;
    }
    const auto main = m_x->waitForWindow(MainWindowName, timeoutMs);
    if (!main) {
        m_error = QStringLiteral("the main window did not show; the program wrote: ") + programOutput();
        return false;
    }
    m_main = *main;
    // Drawn: the File button's place shows the background.
    if (!m_x->waitUntil([this] { return buttonsPassive(); }, timeoutMs)) {
        m_error = QStringLiteral("the main window was not drawn as designed");
        return false;
    }
    return true;
}

QString KorvanaSession::programOutput()
{
    // Without an event loop the pipe is read only when asked.
    while (m_program.state() == QProcess::Running && m_program.waitForReadyRead(0)) {
    }
    m_programOutput += m_program.readAll();
    return QString::fromLocal8Bit(m_programOutput);
}

bool KorvanaSession::buttonsPassive()
{
    for (const QRect &area : {FileButtonArea, StartButtonArea, ExitButtonArea}) {
        if (mainArea(area) != m_looks.background.copy(area))
            return false;
    }
    return true;
}

bool KorvanaSession::bannerShows(const QImage &picture)
{
    const QRect shown(BannerArea.topLeft(), picture.size().boundedTo(BannerArea.size()));
    return mainArea(shown) == picture.copy(QRect(QPoint(0, 0), shown.size()));
}

bool KorvanaSession::hoverLights(QPoint where, bool (KorvanaSession::*lit)(), int timeoutMs)
{
    m_x->moveTo(m_main, OnBackground);
    m_x->moveTo(m_main, where);
    // The hand rests on the button but is never quite still: a button timer
    // that ticks after the highlight makes it passive until the next move.
    bool nudge = false;
    return m_x->waitUntil(
        [&] {
            if ((this->*lit)())
                return true;
            nudge = !nudge;
            m_x->moveTo(m_main, where + QPoint(nudge ? 1 : 0, 0));
            return false;
        },
        timeoutMs, 100);
}

std::optional<QPoint> KorvanaSession::listedFile(XWindowId dialog)
{
    const QImage shot = m_x->grab(dialog);
    // The list is the widest run of white pixels across the middle row.
    const int middle = shot.height() / 2;
    int bestLeft = -1, bestWidth = 0;
    for (int x = 0, runStart = -1; x <= shot.width(); ++x) {
        const bool white = x < shot.width() && shot.pixel(x, middle) == qRgb(255, 255, 255);
        if (white && runStart < 0)
            runStart = x;
        if (!white && runStart >= 0) {
            if (x - runStart > bestWidth) {
                bestWidth = x - runStart;
                bestLeft = runStart;
            }
            runStart = -1;
        }
    }
    if (bestWidth < 100)
        return std::nullopt;
    // Upwards from the middle, the first row with text is the last listed
    // entry, here the only one.
    for (int y = middle; y > 0; --y) {
        for (int x = bestLeft; x < bestLeft + bestWidth / 2; ++x) {
            if (qGray(shot.pixel(x, y)) < 100)
                return QPoint(x + 2, y);
        }
    }
    return std::nullopt;
}

std::optional<QPoint> KorvanaSession::cancelButton(XWindowId dialog)
{
    const QImage shot = m_x->grab(dialog);
    for (int y = shot.height() - 1; y >= shot.height() / 2; --y) {
        for (int x = shot.width() - 1; x >= shot.width() / 2; --x) {
            const QColor colour = shot.pixelColor(x, y);
            if (colour.red() > 150 && colour.green() < 80 && colour.blue() < 80)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

std::optional<QStringList> KorvanaSession::statusLog(int timeoutMs)
{
    const auto text = m_x->copyText(
        [this] {
            m_x->click(m_main, OnStatusLog);
            m_x->key("a", {"Control_L"});
            m_x->key("c", {"Control_L"});
        },
        timeoutMs);
    if (!text)
        return std::nullopt;
    QString lines = *text;
    lines.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return lines.split(QLatin1Char('\n'));
}

std::optional<SimReport> KorvanaSession::waitForUpdateEnd(int timeoutMs)
{
    std::optional<SimReport> report;
    auto ended = [&] {
        report = m_sim.requestReport();
        if (!report)
            return false;
        const QStringList &commands = report->commands;
        return commands.size() >= 2 && commands.at(commands.size() - 2) == QStringLiteral("m") &&
               commands.last() == QStringLiteral("H05");
    };
    // Asked four times a second: the report carries the whole image.
    if (!m_x->waitUntil(ended, timeoutMs, 250))
        return std::nullopt;
    return report;
}

bool KorvanaSession::waitForProgramExit(int timeoutMs)
{
    return m_program.state() == QProcess::NotRunning || m_program.waitForFinished(timeoutMs);
}

void KorvanaSession::stop()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        if (!m_program.waitForFinished(10000)) {
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }
    m_sim.stop();
    m_x.reset();
    m_display.stop();
}
