/*
 * Defines the program-wide variables, builds file names and connection strings, and hashes and
 * checks passwords with libsodium. Connection strings go through Pasta_Dados, so they follow
 * gPathDados once it is set and fall back to gPath otherwise. Reinicia_Variaveis returns the
 * variables to their start values.
 */
#include "shell/ModGeral.h"

#include "platform/db/Database.h"

#include <sodium.h>

QString gNomeCliente;
QString gPath;
QString gPathDados;
QString gUsuario;
bool gAdministrador = false;
int gCodUsuario = 0;
QString gImpressora;
int gEmpat = 0;
QString gNomeEmpat;
QString gConexaoSistema;
QString gConexao;
QString gSenhaBanco;
bool gSaidaDireta = false;

QString gSQL;
QString gSQLConta;
QString gExtenso1;
QString gExtenso2;
QString gSQLAptos;
QString gSQLContaAptos;
QString gTituloPesquisa;
QString gTabelaPesquisa;
QVariant gChave;
bool gCancela = false;
bool gTemErro = false;
QString gArquivoTexto;
QString gSenhaTransformada;
std::array<QString, 122> gLinhas;
QString gTextoLinha1;
QString gTextoLinha2;

QString Pasta_Programa(const QString &folder)
{
    // "/opt/q" gives "/opt/q/"; a folder already ending in / comes back unchanged.
    if (folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString Pasta_Dados()
{
    return gPathDados.isEmpty() ? gPath : gPathDados;
}

QString Arquivo_Condominio(int codigo)
{
    // The code is padded to at least 3 digits: 7 gives Con007.mdb and 1234 gives Con1234.mdb.
    return QStringLiteral("Con%1.mdb").arg(codigo, 3, 10, QChar(u'0'));
}

QString Conexao_Sistema()
{
    return db::connectionString(Pasta_Dados(), QStringLiteral("Con000.mdb"), gSenhaBanco);
}

QString Conexao_Condominio(int codigo)
{
    return db::connectionString(Pasta_Dados(), Arquivo_Condominio(codigo), gSenhaBanco);
}

namespace {
QString hashPassword(const QString &senha)
{
    // sodium_init can be called on every use; after the first success it only reports that it
    // already ran. An empty result means no hash was made.
    if (sodium_init() < 0)
        return {};
    const QByteArray utf8 = senha.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str writes into out a NUL-terminated string that carries the algorithm, limits
    // and salt; the interactive limits keep the hashing short enough for a login.
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &senha, const QString &transformada)
{
    if (sodium_init() < 0 || transformada.isEmpty())
        return false;
    const QByteArray stored = transformada.toLatin1();
    // The stored string must fit in crypto_pwhash_STRBYTES along with its terminator, as the
    // verify call expects.
    if (stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = senha.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size()))
           == 0;
}
} // namespace

QString Transforma_Senha(const QString &senha)
{
    return hashPassword(senha);
}

QString Transforma_Mestre(const QString &senha)
{
    return hashPassword(senha);
}

bool Confere_Senha(const QString &senha, const QString &transformada)
{
    return verifyPassword(senha, transformada);
}

bool Confere_Mestre(const QString &senha, const QString &transformada)
{
    return verifyPassword(senha, transformada);
}

void Reinicia_Variaveis()
{
    gPath.clear();
    gPathDados.clear();
    gUsuario.clear();
    gAdministrador = false;
    gCodUsuario = 0;
    gImpressora.clear();
    gEmpat = 0;
    gNomeEmpat.clear();
    gConexaoSistema.clear();
    gConexao.clear();
    gSenhaBanco.clear();
    gSaidaDireta = false;
    gSQL.clear();
    gSQLConta.clear();
    gExtenso1.clear();
    gExtenso2.clear();
    gSQLAptos.clear();
    gSQLContaAptos.clear();
    gTituloPesquisa.clear();
    gTabelaPesquisa.clear();
    gChave = QVariant();
    gCancela = false;
    gTemErro = false;
    gArquivoTexto.clear();
    gSenhaTransformada.clear();
    gLinhas.fill(QString());
    gTextoLinha1.clear();
    gTextoLinha2.clear();
}
