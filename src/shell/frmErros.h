#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// The list of the problems a save found (gErros). With a fatal one it only
// says the save cannot be done ("&Ok"); with warnings alone it asks whether to
// save anyway ("&Sim" / "&Não"). The answer goes to gCancela: true means do
// not save. Closing the window any other way counts as "&Não".
class frmErros : public QDialog
{
    Q_OBJECT
public:
    explicit frmErros(QWidget *parent = nullptr);

    void reject() override;

private:
    QTableWidget *m_tdbErros;
    QLabel *m_lblQuestao;
    QPushButton *m_cmdSim;
    QPushButton *m_cmdNao;
    QPushButton *m_cmdOk;
};
