/*
 * Composes the monthly statement as fixed-width text lines from RBalancete, for two models and two
 * outlets. Compoe checks the model, brackets the work with the busy indicator, and hands off to
 * Composicao, which runs three queries and writes every line through one bounded linha. Within
 * Composicao, secao builds each receipts or expenses block with group and section totals,
 * resultado adds the surplus or deficit lines, and adicionais adds the extra lines. Grava_RBalRec
 * stores the settings a print used. Gera_Demonstrativo composes for the file outlet and copies the
 * lines into gLinhas.
 */
#include "accounting_reports/Demonstrativo.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

namespace demonstrativo {

namespace {

// Rows come ordered by codigo, which is the order secao uses to group analytic rows under the last
// synthetic row read.
const QString Receitas =
    QStringLiteral("SELECT nome, sintetico, sini, vdeb, vcre, sfin, spct FROM RBalancete "
                   "WHERE tipo = 'R' AND spct <> 0 ORDER BY codigo");
const QString Despesas =
    QStringLiteral("SELECT nome, sintetico, sini, vdeb, vcre, sfin, spct FROM RBalancete "
                   "WHERE tipo = 'D' AND spct <> 0 ORDER BY codigo");
// Model 1's year-to-date column also needs the accounts that moved earlier in
// the year but not in the base month: they print with 0,00 for the month.
const QString ReceitasAno =
    QStringLiteral("SELECT nome, sintetico, sini, vdeb, vcre, sfin, spct FROM RBalancete "
                   "WHERE tipo = 'R' AND (spct <> 0 OR sfin <> 0) ORDER BY codigo");
const QString DespesasAno =
    QStringLiteral("SELECT nome, sintetico, sini, vdeb, vcre, sfin, spct FROM RBalancete "
                   "WHERE tipo = 'D' AND (spct <> 0 OR sfin <> 0) ORDER BY codigo");
// Bank balance rows are analytic class C accounts with a month or year value, and both models use
// them.
const QString Saldos =
    QStringLiteral("SELECT nome, sintetico, sini, vdeb, vcre, sfin, spct FROM RBalancete "
                   "WHERE classe = 'C' AND sintetico = 0 AND NOT (spct = 0 AND sfin = 0) "
                   "ORDER BY codigo");

// Totals print as magnitudes, so -150,00 prints as 150,00.
Money absoluto(Money v)
{
    return v < Money() ? -v : v;
}

// Negative counts clamp to zero, so a text wider than its field never produces a negative width.
QString espacos(int n)
{
    return QString(std::max(n, 0), u' ');
}

// A name followed by blanks up to the width (a longer name is left whole).
QString nome(const QString &texto, int largura)
{
    return texto + espacos(largura - int(texto.size()));
}

// Rule of 70 '=' characters that frames the title line.
const QString Igual = QString(70, u'=');

struct Secao
{
    QString cabecalho, regua, total;
};

// The line store: writes stop at its last line.
class Composicao
{
public:
    // The model becomes a single flag, so anything other than ModeloMensalAcumulado composes as
    // model 2. Compoe rejects other values before this point.
    Composicao(const db::Connection &c, int modelo, Saida saida)
        : m_c(c), m_modelo1(modelo == ModeloMensalAcumulado), m_saida(saida)
    {}

    // Once MaxLinhas lines are written, further writes are dropped and cortado is set. nlinhas
    // stays at 122, so the 123rd line and everything after it are lost.
    void linha(const QString &texto)
    {
        if (m_r.nlinhas >= MaxLinhas) {
            m_r.cortado = true;
            return;
        }
        m_r.linhas[std::size_t(m_r.nlinhas++)] = texto;
    }

    // Receipts or expenses, grouped under their synthetic accounts. Adds the
    // section's month and year sums to `mes` and `ano`.
    void secao(const db::Rows &rows, bool receitas, Money &mes, Money &ano)
    {
        Secao s;
        if (m_modelo1) {
            s.cabecalho = receitas ? QStringLiteral("DEMONSTRAÇÃO DAS RECEITAS:               "
                                                    "Valor Mês:   Acumulado Anual:")
                                   : QStringLiteral("DEMONSTRAÇÃO DAS DESPESAS:               "
                                                    "Valor Mês:   Acumulado Anual:");
            s.regua = receitas ? QStringLiteral("--------------------------              "
                                                "-----------   ----------------")
                               : QStringLiteral("--------------------------               "
                                                "----------   ----------------");
        } else {
            s.cabecalho = receitas ? QStringLiteral("RECEBIMENTOS NO MÊS:                       "
                                                    "  Valor:")
                                   : QStringLiteral("DESPESAS DO MÊS:                         "
                                                    "Valor Mês:");
            s.regua = receitas ? QStringLiteral("-------------------------               "
                                                "-----------")
                               : QStringLiteral("--------------------------               "
                                                "----------");
        }
        // The total label is indented by 15 blanks, and the section sum follows it in an 11-wide
        // field.
        s.total = espacos(15)
                  + (receitas ? QStringLiteral("Total das Receitas ......")
                              : QStringLiteral("Total das Despesas ......"));

        linha(s.cabecalho);
        linha(s.regua);
        if (!m_modelo1)
            linha(QString());
        // Running sums of the current group. fechaGrupo prints them, adds them into mes and ano,
        // and then resets them to zero.
        Money grupoMes, grupoAno;
        bool lida = false;
        const auto fechaGrupo = [&] {
            linha(m_modelo1 ? espacos(41) + QString(10, u'-') + espacos(9) + QString(10, u'-')
                            : espacos(41) + QString(10, u'-'));
            QString total =
                espacos(25) + QStringLiteral("Total..........") + Valor(absoluto(grupoMes), 11);
            if (m_modelo1)
                total += Valor(absoluto(grupoAno), 19);
            linha(total);
            mes += grupoMes;
            ano += grupoAno;
            grupoMes = grupoAno = Money();
        };
        for (const db::Row &r : rows) {
            const bool sintetico = r.yesNo(QStringLiteral("sintetico"));
            // A synthetic row closes the previous group only after some row has been read, so the
            // first heading gets no empty Total before it.
            if (sintetico && lida) {
                fechaGrupo();
                if (!m_modelo1)
                    linha(QString());
            }
            lida = true;
            if (sintetico) {
                linha(r.text(QStringLiteral("nome")));
                continue;
            }
            // spct feeds the month column and sfin the year-to-date column.
            const Money spct = r.money(QStringLiteral("spct"));
            const Money sfin = r.money(QStringLiteral("sfin"));
            Money valorMes = spct;
            // For receipts, the month value is absolute in model 1 or when printed, but negated
            // for model 2's file. For example, spct 50,00 prints as 50,00 when printed and as
            // -50,00 in the file.
            if (receitas)
                valorMes = (m_modelo1 || m_saida == Saida::Impresso) ? absoluto(spct) : -spct;
            QString l = nome(r.text(QStringLiteral("nome")), 40) + Valor(valorMes, 11);
            if (m_modelo1)
                l += Valor(absoluto(sfin), 19);
            linha(l);
            // Groups sum the signed spct rather than the printed value; only the totals are shown
            // as absolute values.
            grupoMes += spct;
            if (m_modelo1)
                grupoAno += sfin;
        }
        // The last group has no following synthetic row, so it is closed here.
        fechaGrupo();
        linha(QString());
        QString total = s.total + Valor(absoluto(mes), 11);
        if (m_modelo1)
            total += Valor(absoluto(ano), 19);
        linha(total);
        linha(QString());
    }

    void resultado(Money valor, bool doAno)
    {
        QString rotulo;
        // A positive sum prints under the deficit label, negated, so 200,00 prints as -200,00.
        // Zero or a negative sum prints under the surplus label as an absolute value.
        if (valor > Money()) {
            rotulo = doAno ? QStringLiteral("DÉFICIT ACUMULADO NO ANO (Receitas - Despesas)....")
                           : QStringLiteral("DÉFICIT TOTAL DO MÊS (Receitas - Despesas)........");
            valor = -valor;
        } else {
            rotulo = doAno ? QStringLiteral("SUPERÁVIT ACUMULADO NO ANO (Receitas - Despesas)..")
                           : QStringLiteral("SUPERÁVIT TOTAL DO MÊS (Receitas - Despesas)......");
            valor = absoluto(valor);
        }
        linha(rotulo + Valor(valor, 13));
    }

    // Empty added lines are skipped entirely, leaving no blank line in their place.
    void adicionais(const Adicionais &a)
    {
        for (const QString &l : a)
            if (!l.isEmpty())
                linha(l);
    }

    Resultado compoe(int mes, const QString &ano, const Adicionais &a)
    {
        linha(Igual);
        linha((m_modelo1 ? QStringLiteral("DEMONSTRATIVO MENSAL REFERENTE ")
                         : QStringLiteral("PRESTAÇÃO DE CONTAS DE "))
              + Nome_Mes(mes) + u'/' + ano);
        linha(Igual);
        linha(QString());
        // Model 1 uses the year queries, so accounts that moved only earlier in the year still
        // appear.
        const db::Rows receitas = m_c.query(m_modelo1 ? ReceitasAno : Receitas);
        const db::Rows despesas = m_c.query(m_modelo1 ? DespesasAno : Despesas);
        const db::Rows saldos = m_c.query(Saldos);
        Money recMes, recAno, despMes, despAno;
        if (m_modelo1) {
            if (!saldos.isEmpty()) {
                linha(QStringLiteral("SALDO DAS CONTAS:     Mês Anterior   Débito       "
                                     "Crédito     Mês Atual"));
                linha(QStringLiteral("-----------------     ------------ ----------- "
                                     "----------- ------------"));
                for (const db::Row &r : saldos)
                    linha(nome(r.text(QStringLiteral("nome")).left(21), 22)
                          + Valor(r.money(QStringLiteral("sini")), 12)
                          + Valor(r.money(QStringLiteral("vdeb")), 12)
                          + Valor(r.money(QStringLiteral("vcre")), 12)
                          + Valor(r.money(QStringLiteral("sfin")), 12));
            }
            linha(QString());
            if (!receitas.isEmpty())
                secao(receitas, true, recMes, recAno);
            // In model 1, a month without expenses ends right after the receipts, with no result
            // lines and no added lines.
            if (despesas.isEmpty())
                return m_r;
            secao(despesas, false, despMes, despAno);
            resultado(despMes + recMes, false);
            resultado(despAno + recAno, true);
            linha(QString());
            adicionais(a);
            return m_r;
        }
        if (!receitas.isEmpty())
            secao(receitas, true, recMes, recAno);
        if (!despesas.isEmpty()) {
            linha(QString());
            secao(despesas, false, despMes, despAno);
            resultado(despMes + recMes, false);
            linha(QString());
        } else if (m_saida == Saida::Impresso) {
            return m_r;
        }
        if (!saldos.isEmpty()) {
            linha(QStringLiteral("SALDOS BANCÁRIOS:"));
            linha(QStringLiteral("Banco/Conta:                  Saldo Mês Anterior   Saldo Mês "
                                 "Atual"));
            linha(QStringLiteral("-------------------------     ------------------   "
                                 "---------------"));
            for (const db::Row &r : saldos) {
                const QString n = r.text(QStringLiteral("nome"));
                // The name is not cut; the padding counts at most 21 characters. A 30-character
                // name therefore still gets one blank before the 22-wide field.
                linha(n + espacos(22 - std::min(int(n.size()), 21))
                      + Valor(r.money(QStringLiteral("sini")), 22)
                      + Valor(r.money(QStringLiteral("sfin")), 21));
            }
        }
        linha(QString());
        if (m_saida == Saida::Impresso)
            linha(QString());
        adicionais(a);
        return m_r;
    }

private:
    const db::Connection &m_c;
    bool m_modelo1;
    Saida m_saida;
    Resultado m_r;
};

} // namespace

// List positions match the constants ModeloMensalAcumulado (0) and ModeloSimplificado (1).
const QStringList &Modelos()
{
    static const QStringList modelos{QStringLiteral("1 - Demonstrativo Mensal/Acumulado Anual"),
                                     QStringLiteral("2 - Demonstrativo Mensal Simplificado")};
    return modelos;
}

QString Valor(Money valor, int largura)
{
    const QString texto = valor.toString(2, true);
    // For example, "1.234,56" in width 11 gets 3 leading blanks, while in width 5 it gets none and
    // runs past the field.
    return espacos(largura - int(texto.size())) + texto;
}

Resultado Compoe(const db::Connection &c, int modelo, int mes, const QString &ano,
                 const Adicionais &adicionais, Saida saida)
{
    // Any other model returns an empty Resultado without querying or touching the busy state.
    if (modelo != ModeloMensalAcumulado && modelo != ModeloSimplificado)
        return {};
    // Busy is cleared on both paths, and the catch rethrows after clearing so the caller still
    // sees the error.
    ui::setBusy(true);
    try {
        Resultado r = Composicao(c, modelo, saida).compoe(mes, ano, adicionais);
        ui::setBusy(false);
        return r;
    } catch (...) {
        ui::setBusy(false);
        throw;
    }
}

void Grava_RBalRec(db::Connection &c, const QDate &mesbase, const QString &modelo, int nlinhas,
                   const QString &titulo, const Adicionais &adicionais)
{
    db::Transaction t(c);
    // arqway is read before the delete so that its value can be written back into the new row.
    const QVariant arqway = c.scalar(QStringLiteral("SELECT arqway FROM RBalRec"));
    c.exec(QStringLiteral("DELETE FROM RBalRec"));
    // The base month is stored as day 1, and only the model text's first character is kept.
    c.exec(QStringLiteral("INSERT INTO RBalRec (mesbase, modelo, nlinhas, titulo, LinAdic1, "
                          "LinAdic2, LinAdic3, LinAdic4, arqway) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {QDate(mesbase.year(), mesbase.month(), 1), modelo.left(1), nlinhas, titulo,
            adicionais[0], adicionais[1], adicionais[2], adicionais[3], arqway});
    t.commit();
}

} // namespace demonstrativo

demonstrativo::Resultado Gera_Demonstrativo(const demonstrativo::Adicionais &adicionais, int modelo,
                                            const QString &mes, const QString &ano)
{
    db::Connection c(gConexao);
    // mes is trimmed before toInt, so " 4" reads as 4.
    demonstrativo::Resultado r = demonstrativo::Compoe(c, modelo, mes.trimmed().toInt(), ano,
                                                       adicionais, demonstrativo::Saida::Arquivo);
    // gLinhas receives the whole array, including the lines past nlinhas, which are still empty.
    gLinhas = r.linhas;
    return r;
}
