#pragma once

#include "accounting_reports/Demonstrativo.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace db {
class Connection;
}
namespace ui {
class DateEdit;
}

// Whether a typed file name (without folder and extension) may name a file:
// not blank, no folder separator, wildcard or character file systems refuse,
// no leading or trailing blank or dot, no device name.
bool nomeArquivoValido(const QString &nome);

// Writes the statement's lines, one empty line, then each added line that is
// not blank (as typed) into the file, CR LF after every line, in the
// single-byte code page of the old files. The file is written whole or not
// at all. Answers the failure, in the operator's words, or empty.
QString Grava_Texto(const QString &caminho, const demonstrativo::Resultado &r,
                    const QStringList &adicionais);

struct FolderContents;

// "Geração de Relatórios em Arquivos Textos ": the monthly statement of a
// base month written into a text file in a folder and under a name the
// operator chooses, followed by up to seven lines of the operator's own.
class frmCriaTxt : public QWidget
{
    Q_OBJECT
public:
    frmCriaTxt();
    ~frmCriaTxt() override;

    ui::DateEdit *tdbMesano = nullptr;
    QComboBox *cmbModelo = nullptr;
    std::array<QLineEdit *, 7> txtLinAdic{};
    QComboBox *driDrivetxt = nullptr;
    QListWidget *dirPastatxt = nullptr;
    QLabel *lblCaminhotxt = nullptr;
    QLineEdit *txtNometxt = nullptr;
    QPushButton *cmdGerarTexto = nullptr;
    QPushButton *cmdSair = nullptr;

    QString pasta() const { return m_pasta; }
    void mudaPasta(const QString &pasta);
    // "&Gerar Arquivo Texto". True when the file was written.
    bool Gerar_Texto();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void carrega();
    void mudaUnidade(int index);
    void mostraPasta(const QString &pasta, const FolderContents &conteudo);

    std::unique_ptr<db::Connection> m_conexao;
    QString m_pasta;
    bool m_fechado = false; // the base month was stored on closing
};
