/*
 * Converts a CurrentStage to the exchange XML and back, and moves that text to and from disk.
 * stageExchangeText writes "sfondo" and then one attribute per entry of stageColumns(), in that
 * list's order. parseStageExchange checks that the text is well-formed and has the right root,
 * then hands each "stage" child to readElement, which checks the values and copies them in.
 * writeStageExchange and readStageExchange wrap these in QSaveFile and QFile and pass any error
 * back through `reason`; the read keeps the caller's stage name.
 */
#include "stage/stage_exchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {
// The values of one "stage" element, all checked; false with the reason.
bool readElement(const QDomElement& element, CurrentStage& into, QString& reason)
{
    // Only the presence of "sfondo" is checked: any text, empty included, is taken as it stands.
    if (!element.hasAttribute("sfondo")) {
        reason = QStringLiteral("the attribute \"sfondo\" is missing");
        return false;
    }
    into.schermi.sfondo = element.attribute("sfondo");
    for (const StageColumn& number : stageColumns()) {
        const QString name = QString::fromLatin1(number.attribute);
        if (!element.hasAttribute(name)) {
            reason = QStringLiteral("the attribute \"%1\" is missing").arg(name);
            return false;
        }
        const QString text = element.attribute(name);
        bool isNumber = false;
        // Empty or non-digit text such as "12a" leaves isNumber false, so it is refused with the
        // same message as an out-of-range value.
        const qint64 value = text.toLongLong(&isNumber);
        const auto [lowest, highest] = number.range();
        // For a column whose range is 0 to 1, the text "2" gives the reason: "x" is "2", not a
        // whole number from 0 to 1.
        if (!isNumber || value < lowest || value > highest) {
            reason = QStringLiteral("\"%1\" is \"%2\", not a whole number from %3 to %4")
                         .arg(name, text)
                         .arg(lowest)
                         .arg(highest);
            return false;
        }
        // `into` may be left half-filled when a later attribute fails, but parseStageExchange then
        // returns nullopt, so the caller never sees it.
        number.set(into, value);
    }
    return true;
}
} // namespace

QByteArray stageExchangeText(const CurrentStage& stage)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.writeStartElement("QuillonStage");
    // The writer does no auto-formatting, so these characters put "stage" on an indented line of
    // its own and the closing tag on the next line.
    xml.writeCharacters("\n    ");
    xml.writeEmptyElement("stage");
    // Only trailing spaces are removed: "abc   " is written as "abc", and leading spaces stay.
    QString background = stage.schermi.sfondo; // the column's padding removed
    while (background.endsWith(' '))
        background.chop(1);
    xml.writeAttribute("sfondo", background);
    for (const StageColumn& number : stageColumns())
        xml.writeAttribute(QString::fromLatin1(number.attribute),
                           QString::number(number.get(stage)));
    xml.writeCharacters("\n");
    xml.writeEndElement();
    // The text ends with a newline after the closing root tag.
    text.append('\n');
    return text;
}

std::optional<CurrentStage> parseStageExchange(const QByteArray& text, QString& reason)
{
    QDomDocument document;
    QString error;
    int line = 0, column = 0;
    // On failure, setContent fills in the line, column and message used in the reason.
    if (!document.setContent(text, &error, &line, &column)) {
        reason = QStringLiteral("not well-formed XML (line %1, column %2: %3)")
                     .arg(line)
                     .arg(column)
                     .arg(error);
        return std::nullopt;
    }
    // firstChild is used rather than documentElement, so any node before the root, such as a
    // comment, causes the file to be refused.
    const QDomNode first = document.firstChild();
    if (!first.isElement() || first.nodeName() != "QuillonStage") {
        reason = QStringLiteral("the file does not begin with the element \"QuillonStage\"");
        return std::nullopt;
    }
    CurrentStage read;
    bool found = false;
    // Only direct children named "stage" are read, and other elements are skipped. Every child
    // fills the same `read`, so a later one overwrites an earlier one, and one bad child rejects
    // the whole file.
    for (QDomElement stage = first.firstChildElement("stage"); !stage.isNull();
         stage = stage.nextSiblingElement("stage")) {
        if (!readElement(stage, read, reason))
            return std::nullopt;
        found = true;
    }
    if (!found) {
        reason = QStringLiteral("the file holds no element \"stage\"");
        return std::nullopt;
    }
    return read;
}

bool writeStageExchange(const QString& path, const CurrentStage& stage, QString& reason)
{
    QSaveFile file(path);
    // A failed write or commit is reported with QSaveFile's own error text. Because commit is
    // never reached after an earlier failure, the target file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(stageExchangeText(stage)) < 0 ||
        !file.commit()) {
        reason = file.errorString();
        return false;
    }
    return true;
}

bool readStageExchange(const QString& path, CurrentStage& stage, QString& reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return false;
    }
    std::optional<CurrentStage> read = parseStageExchange(file.readAll(), reason);
    if (!read)
        return false;
    // The name comes from the target, so an import never renames the stage. `stage` is assigned
    // only after the whole file has parsed.
    read->nome = stage.nome;
    stage = *read;
    return true;
}

QString stageExchangeFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/stage");
    // mkpath also succeeds when the folder already exists, so calling this more than once is
    // harmless.
    QDir().mkpath(folder);
    return folder;
}
