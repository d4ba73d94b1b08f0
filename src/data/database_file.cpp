/*
 * Helpers for opening and creating the Firebird show database. They read the schema from a
 * resource, take the login from the environment with defaults, set up connections with the QIBASE
 * driver, recognise server-style names and login refusals, and put database error text in the
 * operator's words. createShowDatabase pipes a CREATE DATABASE statement followed by the schema
 * into Firebird's isql program.
 */
#include "data/database_file.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>

// An empty string when the resource cannot be opened; the creation script then holds only CREATE
// DATABASE.
QString showDatabaseSchema()
{
    QFile file(QStringLiteral(":/data/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Each variable falls back to its default only when it is not set, and both are read again on
// every call.
DatabaseLogin DatabaseLogin::fromEnvironment()
{
    return {qEnvironmentVariable("QUILLON_DB_USER", QStringLiteral("SYSDBA")),
            qEnvironmentVariable("QUILLON_DB_PASSWORD", QStringLiteral("plinthcow"))};
}

// The caller sets the database name and opens the connection.
QSqlDatabase addShowConnection(const QString& connectionName)
{
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    const DatabaseLogin login = DatabaseLogin::fromEnvironment();
    connection.setUserName(login.user);
    connection.setPassword(login.password);
    // UTF8, so titles and paths in any language survive the round trip.
    connection.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    return connection;
}

bool isServerDatabaseName(const QString& name)
{
    // Both "host:/srv/show.fdb" and "host/3050:/srv/show.fdb" count as server names;
    // "/srv/show.fdb" does not.
    return name.contains(':') && !name.startsWith('/');
}

bool isLoginRefused(const QString& databaseText)
{
    return databaseText.contains(QStringLiteral("user name and password are not defined"));
}

QString openFailureReason(const QString& databaseName, const QString& databaseText)
{
    // An embedded engine keeps the file to its own process.
    if (databaseText.contains(QStringLiteral("Database already opened with engine instance")))
        return QStringLiteral("The show database is in use by another copy of the program.");
    if (isLoginRefused(databaseText)) {
        // host:/path or host/port:/path
        const QString server = databaseName.section(':', 0, 0).section('/', 0, 0);
        return QStringLiteral("The server %1 refused the login of user %2: set QUILLON_DB_USER "
                              "and QUILLON_DB_PASSWORD to a user of that server and its "
                              "password, in the environment the program starts from.")
            .arg(server, DatabaseLogin::fromEnvironment().user);
    }
    // Any other database text is returned as it is.
    return databaseText;
}

QString createShowDatabase(const QString& path)
{
    const bool local = !isServerDatabaseName(path);
    // An existing local file is refused so that it is not overwritten. A server path is not
    // checked here.
    if (local && QFileInfo::exists(path))
        return QStringLiteral("%1 already exists").arg(path);
    QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        isql = QStandardPaths::findExecutable(QStringLiteral("isql"));
    if (isql.isEmpty())
        return QStringLiteral("The Firebird isql program is not installed");

    // Single quotes are doubled so the path and login stay inside the SQL string literals.
    const auto quoted = [](QString text) { return text.replace('\'', QStringLiteral("''")); };
    const DatabaseLogin login = DatabaseLogin::fromEnvironment();
    const QString script =
        QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' PAGE_SIZE 8192 "
                       "DEFAULT CHARACTER SET UTF8;\n")
            .arg(quoted(path), quoted(login.user), quoted(login.password)) +
        showDatabaseSchema();

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // isql runs quietly, stops at the first error, and uses the UTF8 character set.
    process.start(isql, {"-q", "-b", "-ch", "UTF8"});
    if (!process.waitForStarted())
        return process.errorString();
    process.write(script.toUtf8());
    // Closing stdin lets isql reach the end of the script and exit.
    process.closeWriteChannel();
    // After 60 seconds isql is killed and counts as failed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        return QStringLiteral("isql did not finish");
    }
    const QString output = QString::fromUtf8(process.readAll()).trimmed();
    // A non-zero exit, or a local file that did not appear, counts as failure. Any partial local
    // file is removed, and isql's merged output becomes the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        (local && !QFileInfo::exists(path))) {
        if (local)
            QFile::remove(path);
        return output.isEmpty() ? QStringLiteral("isql failed") : output;
    }
    return {};
}
