// First-installation step: asks for the managing company's name and the built-in
// administrator's login and password (or takes them from QV_EMPRESA,
// QV_ADMIN_LOGIN and QV_ADMIN_SENHA for an unattended install) and writes the
// settings file beside the program. The password is stored only as a hash.
// QV_PASTA_DADOS names the data folder, where an office keeps its databases
// apart from the program. Given --instalacao-anterior PASTA, it moves an earlier
// installation there: its data copied, its settings kept.
#include "platform/db/DatabaseFile.h"
#include "shell/DataFolder.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/MudancaInstalacao.h"
#include "shell/PastaPrograma.h"
#include "shell/Sessao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {
QTextStream out(stdout);
QTextStream err(stderr);

// A secret is kept exactly as typed (blanks included): only the line's end goes.
QString ask(const QString &prompt, bool secret)
{
    out << prompt << Qt::flush;
    termios old{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (secret && tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    char buffer[256] = {};
    const bool got = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    if (secret && tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        out << "\n" << Qt::flush;
    }
    if (!got)
        return {};
    QString line = QString::fromLocal8Bit(buffer);
    if (!secret)
        return line.trimmed();
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

QString value(const char *env, const QString &prompt, bool secret = false)
{
    const QByteArray v = qgetenv(env);
    if (!v.isEmpty())
        return secret ? QString::fromUtf8(v) : QString::fromUtf8(v).trimmed();
    return ask(prompt, secret);
}
} // namespace

int main(int argc, char *argv[])
{
    db::refuseWritesPastFileSizeLimit();
    const QString folder = Pasta_Programa(QFileInfo(Executavel_Atual()).absolutePath());
    if (QString recusa; !Confere_Pasta_Programa(folder, &recusa)) {
        err << recusa << "\n";
        return 1;
    }
    Plugins_Do_Sistema();
    QCoreApplication app(argc, argv);
    Plugins_Do_Sistema();
    const QString file = folder + QString::fromLatin1(Instalacao::NomeArquivo);
    const QString programa = QDir::cleanPath(folder);
    const QString pastaDados = QString::fromUtf8(qgetenv("QV_PASTA_DADOS")).trimmed();
    if (QFileInfo::exists(file) && !app.arguments().contains(QStringLiteral("--substituir"))) {
        const QStringList args = app.arguments();
        const qsizetype pedida = args.indexOf(QString::fromLatin1(MudancaInstalacao::Opcao));
        if (pedida < 0) {
            out << "A configuração já existe em " << file
                << " (use --substituir para refazê-la).\n";
            return 0;
        }
        // A move asked again: done only where this very move was completed.
        const QString anterior = args.value(pedida + 1);
        if (MudancaInstalacao::concluida(programa, anterior, pastaDados)) {
            out << "A mudança da instalação anterior " << anterior << " para a pasta de dados "
                << pastaDados << " já está completa: a configuração em " << file
                << " foi gravada ao fim dela. Nada foi copiado nem gravado agora.\n";
            return 0;
        }
        err << "A configuração já existe em " << file
            << ", e não foi gravada por uma mudança completa da instalação anterior " << anterior
            << " para a pasta de dados " << pastaDados
            << ": a instalação anterior não foi mudada. Para mudá-la, execute o instalador com "
               "--substituir, que refaz a configuração.\n";
        return 1;
    }

    // The data folder is judged before anything is asked.
    if (!pastaDados.isEmpty() && !pastaDados.startsWith(u'/')) {
        err << "QV_PASTA_DADOS deve ser um caminho absoluto (começando por /).\n";
        return 1;
    }
    // A folder that is not there (a share not mounted, a name mistyped) is
    // never written into the settings: every station would stop on it. One
    // closed to the account installing may be the office's all the same.
    if (!pastaDados.isEmpty()) {
        const DataFolderState dados = judgeDataFolder(pastaDados);
        if (!dados.usable() && dados.kind != DataFolderState::Kind::Closed) {
            err << dataFolderProblem(pastaDados, dados) << " Nada foi gravado.\n";
            return 1;
        }
    }

    // One run of the installer at a time beside the program, from the moment
    // it changes anything (a move, or the settings written); what a run
    // stopped while it wrote the settings left goes first.
    std::unique_ptr<TravaInstalacao> trava;
    const auto travada = [&] {
        if (!trava) {
            trava = std::make_unique<TravaInstalacao>(programa);
            for (const QString &linha : trava->limpaParciais())
                out << linha << "\n";
        }
        if (trava->recusa().isEmpty())
            return true;
        err << trava->recusa() << "\n";
        return false;
    };

    // An earlier installation to move (--instalacao-anterior): its folder and
    // the data folder checked and its settings read before anything is asked.
    const bool mover = app.arguments().contains(QString::fromLatin1(MudancaInstalacao::Opcao));
    if (mover && !travada())
        return 1;
    const std::unique_ptr<MudancaInstalacao> mudanca =
        mover ? MudancaInstalacao::pedida(app.arguments(), pastaDados, *trava) : nullptr;
    if (mudanca && !mudanca->recusa().isEmpty()) {
        err << mudanca->recusa() << "\n";
        return 1;
    }

    Instalacao i;
    i.empresa = value("QV_EMPRESA", QStringLiteral("Nome da administradora (até 40 caracteres): "));
    if (i.empresa.isEmpty() || i.empresa.size() > 40) {
        err << "O nome da administradora é obrigatório e tem no máximo 40 caracteres.\n";
        return 1;
    }
    i.adminLogin = value("QV_ADMIN_LOGIN", QStringLiteral("Login do administrador: "));
    // As long as the login window takes them: a user's name and password.
    if (i.adminLogin.isEmpty() || i.adminLogin.size() > TamanhoLogin) {
        err << "O login do administrador é obrigatório e tem no máximo " << TamanhoLogin
            << " caracteres.\n";
        return 1;
    }
    const QString senha = value("QV_ADMIN_SENHA", QStringLiteral("Senha do administrador: "), true);
    if (senha.isEmpty() || senha.size() > TamanhoSenha) {
        err << "A senha do administrador é obrigatória e tem no máximo " << TamanhoSenha
            << " caracteres.\n";
        return 1;
    }
    if (qgetenv("QV_ADMIN_SENHA").isEmpty()) {
        const QString again = ask(QStringLiteral("Repita a senha: "), true);
        if (again != senha) {
            err << "As senhas não conferem.\n";
            return 1;
        }
    }
    i.adminSenha = Transforma_Mestre(senha);
    if (i.adminSenha.isEmpty()) {
        err << "Não foi possível proteger a senha.\n";
        return 1;
    }
    i.dataMinima = Instalacao::dataMinimaPadrao();
    i.dataMaxima = Instalacao::dataMaximaPadrao();
    i.pastaImpressao = QString::fromUtf8(qgetenv("QV_PASTA_IMPRESSAO")).trimmed();
    i.pastaDados = pastaDados;
    // The user code allowed to reopen a settled receipt (517 unless given).
    if (const QByteArray reabre = qgetenv("QV_USUARIO_REABERTURA").trimmed(); !reabre.isEmpty()) {
        bool ok = false;
        i.usuarioReabertura = reabre.toInt(&ok);
        if (!ok || i.usuarioReabertura < 0) {
            err << "QV_USUARIO_REABERTURA deve ser um código de usuário.\n";
            return 1;
        }
    }

    // The earlier settings kept and its data copied, before the settings are
    // written: only a complete move writes them.
    if (mudanca && !mudanca->executa(i, out, err))
        return 1;

    if (!travada())
        return 1;
    QString erro;
    if (!i.grava(file, &erro)) {
        err << erro << "\n";
        return 1;
    }
    out << "Configuração gravada em " << file << "\n";
    if (mudanca) {
        if (const QString naoRegistrada = mudanca->registraConclusao(); !naoRegistrada.isEmpty())
            err << "A mudança está completa, mas não pôde ser registrada como tal: "
                << naoRegistrada << "\n";
    }
    return 0;
}
