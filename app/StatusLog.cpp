/*
 * Runs a read-only text box as a log in one colour. Lines arrive as CP1251 bytes and pass through
 * ShownLine on their way to being appended or replaced; StatusLogLines reads them back, one per
 * text block. The colour lives in the widget's palette and not in the text, so clearing or
 * replacing the lines leaves it as it was.
 */
#include "app/StatusLog.h"

#include "protocol/Cp1251.h"

#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

QString ShownLine(std::string_view line)
{
    // The line ends at its first zero byte: the bytes O, K, 0, 7 show as OK, and a line that
    // starts with a zero byte shows as an empty one.
    const auto end = line.find('\0');
    if (end != std::string_view::npos)
        line = line.substr(0, end);
    return QString::fromStdString(Cp1251ToUtf8(line));
}

QFont StatusLogFont()
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return font;
}

}  // namespace

QPlainTextEdit *CreateStatusLog(QWidget *parent)
{
    auto *log = new QPlainTextEdit(parent);
    log->setReadOnly(true);
    log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With the horizontal scroll bar off, a long run without spaces has to break inside the word
    // to stay readable.
    log->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log->setFont(StatusLogFont());
    QPalette palette = log->palette();
    palette.setColor(QPalette::Base, Qt::black);
    log->setPalette(palette);
    // StatusLogSetColour starts from the palette the log has now, so the black background set just
    // before is kept.
    StatusLogSetColour(log, LogLime);
    return log;
}

void StatusLogAppend(QPlainTextEdit *log, std::string_view line)
{
    log->appendPlainText(ShownLine(line));
}

void StatusLogClear(QPlainTextEdit *log)
{
    log->clear();
}

void StatusLogReplace(QPlainTextEdit *log, const std::vector<std::string> &lines)
{
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto &line : lines)
        shown.append(ShownLine(line));
    // The newline goes between lines and not after the last, so three lines make three blocks with
    // no empty one at the end.
    log->setPlainText(shown.join(QLatin1Char('\n')));
}

void StatusLogSetColour(QPlainTextEdit *log, const QColor &colour)
{
    // The palette colours all text at once: lines are never coloured one by one.
    QPalette palette = log->palette();
    palette.setColor(QPalette::Text, colour);
    // Selected text gets the same colour, so a selection does not change how the lines read.
    palette.setColor(QPalette::HighlightedText, colour);
    log->setPalette(palette);
}

QStringList StatusLogLines(const QPlainTextEdit *log)
{
    const QTextDocument *document = log->document();
    // An empty document still has one block, which would read as one empty line. A log whose sole
    // line is empty therefore also gives an empty list.
    if (document->isEmpty())
        return {};
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

QColor StatusLogColour(const QPlainTextEdit *log)
{
    return log->palette().color(QPalette::Text);
}
