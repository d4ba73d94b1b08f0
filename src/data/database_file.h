#pragma once

#include <QSqlDatabase>
#include <QString>

// Who the program is to the database: the user and password of the environment variables
// QUILLON_DB_USER and QUILLON_DB_PASSWORD, or SYSDBA with the installed password. An
// embedded database accepts any; a Firebird server checks them.
struct DatabaseLogin {
    QString user;
    QString password;
    static DatabaseLogin fromEnvironment();
};

// A connection of that name to the show database, as every connection of the program is
// made: the login above and the UTF8 character set. The database name is set by the caller.
QSqlDatabase addShowConnection(const QString& connectionName);

// Why the show database of that name cannot be opened, in the operator's words, from the
// database's own text: a login the server refuses names the server and the two variables.
QString openFailureReason(const QString& databaseName, const QString& databaseText);

// Whether the database's text says the server refused the login.
bool isLoginRefused(const QString& databaseText);

// A name of the form host:/path/file, or host/port:/path/file, reaches a Firebird server.
bool isServerDatabaseName(const QString& name);

// Creates an empty show database at path from the schema, with the isql program of
// Firebird. The program itself never creates or alters a schema: the run script and the
// tests do, through this. A server name creates it on that server, with the login of the
// environment. Returns an empty string on success, otherwise what went wrong.
QString createShowDatabase(const QString& path);

// The schema text as shipped with the program.
QString showDatabaseSchema();
