#pragma once

#include "lists/Listagens.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Connection;
}
namespace ui {
class SortableList;
}

// "Listagens Resumida de Arquivos": the listing builder. The operator picks a
// model in the list, may change the title, pick the order and up to three
// From/To ranges, and prints the model's template.
class frmRelatArq : public QWidget
{
    Q_OBJECT
public:
    explicit frmRelatArq(QWidget *parent = nullptr);
    ~frmRelatArq() override;
    // Opens the window's connection; false after a database error (shown).
    bool carrega();

    // The column of a chooser's caption (empty for any other text); sets the
    // current kind and maximum length, which the caller reads right after.
    QString Atribui(const QString &legenda);
    QChar tipoAtual() const { return m_tipo; }
    int tamanhoAtual() const { return m_tamanho; }
    int modelo() const { return m_modelo; }

    void Imprimir();
    void Limpa_Filtros();
    // A click on a model row (by its position in the list as it is sorted now).
    void Escolhe_Modelo(int linha);

    ui::SortableList *tdlModelo = nullptr;
    QLineEdit *txtTitu = nullptr;
    QComboBox *cmbOrdem = nullptr;
    QGroupBox *fraSele = nullptr;
    QComboBox *cmbCampo[3] = {};
    QLineEdit *txtDe[3] = {};
    QLineEdit *txtAt[3] = {};
    QPushButton *cmdImprimir = nullptr, *cmdLimpaFiltros = nullptr, *cmdSair = nullptr;

private:
    void Monta_Campos();
    void Escolhe_Campo(int linha);
    bool Valida_Filtros();
    std::unique_ptr<db::Connection> m_conexao;
    int m_modelo = 0;
    QChar m_tipo;
    int m_tamanho = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
