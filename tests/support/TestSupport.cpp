#include "support/TestSupport.h"

#include "platform/db/Database.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace qvtest {

QString appDir()
{
    QString d = qEnvironmentVariable("QV_APP_DIR");
    if (d.isEmpty())
        d = QStringLiteral(QV_APP_DIR_DEFAULT);
    return d.endsWith(u'/') ? d : d + u'/';
}

QString dataDir()
{
    QString d = qEnvironmentVariable("QV_TEST_DATA");
    if (d.isEmpty())
        d = QStringLiteral(QV_TEST_DATA_DEFAULT);
    return d.endsWith(u'/') ? d : d + u'/';
}

ProgramFolder::ProgramFolder(Content content)
{
    if (content == Standard) {
        copyFromApp(QStringLiteral("Matrix.mdb"));
        copyFromApp(QStringLiteral("Razozoz.mdb"), QStringLiteral("Con000.mdb"));
    }
}

QString ProgramFolder::path() const
{
    return m_dir.path() + u'/';
}

bool ProgramFolder::copyFromApp(const QString &appFile, const QString &as) const
{
    const QString target = file(as.isEmpty() ? appFile : as);
    QFile::remove(target);
    if (!QFile::copy(appDir() + appFile, target))
        return false;
    return QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool ProgramFolder::exists(const QString &name) const
{
    return QFileInfo::exists(file(name));
}

QString ProgramFolder::systemConnection() const
{
    return db::connectionString(path(), QStringLiteral("Con000.mdb"), QString());
}

QString ProgramFolder::makeCondominium(int code) const
{
    const QString name = QStringLiteral("Con%1.mdb").arg(code, 3, 10, QChar(u'0'));
    copyFromApp(QStringLiteral("Matrix.mdb"), name);
    return db::connectionString(path(), name, QString());
}

void leaveInterruptedCommit(const QString &file)
{
    // The database first grows with committed rows, most of which the
    // interrupted commit leaves alone: its journal then holds the first page
    // (the list of tables) of this file and not the pages it points to. A
    // scratch copy runs the commit with a cache too small to hold it, so the
    // engine writes pages into the file (after syncing the journal) before the
    // commit ends; the two files are taken at that moment.
    const QString journal = QStringLiteral("-journal");
    {
        db::Connection c(db::connectionString(QString(), file, QString()));
        db::Transaction t(c);
        c.execRaw(QStringLiteral("CREATE TABLE dados (x TEXT)"));
        c.execRaw(QStringLiteral("CREATE TABLE alterada (x TEXT)"));
        for (int i = 0; i < 200; ++i)
            c.exec(QStringLiteral("INSERT INTO dados VALUES (?)"), {QString(1000, u'd')});
        for (int i = 0; i < 20; ++i)
            c.exec(QStringLiteral("INSERT INTO alterada VALUES (?)"), {QString(1000, u'a')});
        t.commit();
    }
    const QString scratch = file + QStringLiteral(".interrompido");
    QFile::remove(scratch);
    QFile::copy(file, scratch);
    {
        db::Connection c(db::connectionString(QString(), scratch, QString()));
        c.execRaw(QStringLiteral("PRAGMA cache_size = 10"));
        db::Transaction t(c);
        c.exec(QStringLiteral("UPDATE alterada SET x = ?"), {QString(900, u'u')});
        c.execRaw(QStringLiteral("CREATE TABLE interrompida (x TEXT)"));
        for (int i = 0; i < 200; ++i)
            c.exec(QStringLiteral("INSERT INTO interrompida VALUES (?)"), {QString(1000, u'i')});
        QFile::remove(file);
        QFile::remove(file + journal);
        QFile::copy(scratch, file);
        QFile::copy(scratch + journal, file + journal);
    }
    QFile::remove(scratch);
    QFile::remove(scratch + journal);
}

QString integrityCheck(const QString &file)
{
    try {
        db::Connection c(db::connectionString(QString(), file, QString()));
        QStringList findings;
        for (const db::Row &r : c.query(QStringLiteral("PRAGMA integrity_check")))
            findings << r.value(0).toString();
        return findings.join(u'\n');
    } catch (const db::DbError &e) {
        return e.text();
    }
}

Station::Station() : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(QV_STATION_PROGRAM), {});
    m_process->waitForStarted();
}

Station::~Station()
{
    m_process->write("sai\n");
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
}

QString Station::ask(const QString &line)
{
    m_process->write(line.toUtf8() + '\n');
    m_process->waitForBytesWritten();
    while (!m_process->canReadLine())
        if (!m_process->waitForReadyRead(30000))
            return QStringLiteral("sem resposta");
    return QString::fromUtf8(m_process->readLine()).trimmed();
}

QString Station::write(const QString &file, const QString &sql)
{
    return ask(QStringLiteral("grava ") + file + u'\t' + sql);
}

QString Station::lockState(const QString &file)
{
    return ask(QStringLiteral("travado ") + file);
}

StationWriter::StationWriter(const QString &file, int milliseconds, int first)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(
        QStringLiteral(QV_STATION_PROGRAM),
        {QStringLiteral("escreve"), file, QString::number(milliseconds), QString::number(first)});
    m_process->waitForStarted();
}

StationWriter::~StationWriter()
{
    stop();
}

QStringList StationWriter::stop()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(30000))
            m_process->kill();
    }
    QStringList lines;
    for (const QByteArray &l : m_process->readAllStandardOutput().split('\n'))
        if (!l.isEmpty())
            lines << QString::fromUtf8(l);
    return lines;
}

} // namespace qvtest
