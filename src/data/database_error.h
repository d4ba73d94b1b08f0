#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

// A refusal of the database: the text is what the operator is shown.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    explicit DatabaseError(const QSqlError& error)
        : DatabaseError(describe(error))
    {
    }

    QString message() const { return QString::fromStdString(what()); }

    static QString describe(const QSqlError& error)
    {
        const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        return text.trimmed();
    }
};

// The show changed under a write: a row it names has gone (another seat renamed or deleted
// it), or another seat changed the same rows at the same moment. Nothing is written; the
// console reads the show again after saying so.
class ShowChanged : public DatabaseError {
public:
    using DatabaseError::DatabaseError;

    // "<what> is no longer in the show (changed at another seat)."; `what` names the row, as
    // in: the playlist "Gala".
    static ShowChanged gone(const QString& what)
    {
        return ShowChanged(what + QStringLiteral(" is no longer in the show (changed at another "
                                                 "seat)."));
    }
    // Firebird refuses a row that another transaction changed meanwhile with an update
    // conflict; that is the show changing under the write, not a fault.
    static bool isConflict(const QString& databaseText)
    {
        return databaseText.contains(QLatin1String("update conflicts with concurrent update")) ||
               databaseText.contains(QLatin1String("concurrent transaction number"));
    }
};
