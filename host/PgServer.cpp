/*
 * Runs the pg-server script with "start" and waits for it to end. It takes the script's standard
 * output as the libpq connection string and the value of its host= key as the server's folder. The
 * destructor runs the script with "stop" and that folder.
 */
#include "host/PgServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>

namespace host {

PgServer::PgServer(const QString& script) : m_script(script) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(script, {QStringLiteral("start")});
    if (!p.waitForStarted(10000))
        throw std::runtime_error(("cannot run " + script + ": " + p.errorString()).toStdString());
    p.waitForFinished(180000);
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    m_conninfo = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // host= must begin the output or follow a space, so it matches only as a whole key; its value
    // runs up to the next whitespace.
    const auto host = QRegularExpression(QStringLiteral("(?:^| )host=(\\S+)")).match(m_conninfo);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !host.hasMatch())
        throw std::runtime_error(("the private PostgreSQL server did not start: " + err).toStdString());
    m_folder = host.captured(1);
}

PgServer::~PgServer() {
    QProcess::execute(m_script, {QStringLiteral("stop"), m_folder});
}

}  // namespace host
