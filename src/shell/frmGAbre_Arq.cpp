#include "shell/frmGAbre_Arq.h"

#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>

namespace {
const QString TipoTexto = QStringLiteral("Arquivos Texto (*.txt)");
const QString TipoTodos = QStringLiteral("Todos os Arquivos (*.*)");

// Kernel and memory file systems hold no files of the operator.
QStringList mountedRoots()
{
    static const QStringList pseudo{
        QStringLiteral("proc"),       QStringLiteral("sysfs"),       QStringLiteral("devpts"),
        QStringLiteral("devtmpfs"),   QStringLiteral("cgroup"),      QStringLiteral("cgroup2"),
        QStringLiteral("mqueue"),     QStringLiteral("debugfs"),     QStringLiteral("tracefs"),
        QStringLiteral("securityfs"), QStringLiteral("pstore"),      QStringLiteral("bpf"),
        QStringLiteral("configfs"),   QStringLiteral("fusectl"),     QStringLiteral("hugetlbfs"),
        QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),
        QStringLiteral("nsfs"),       QStringLiteral("tmpfs"),       QStringLiteral("ramfs"),
    };
    QStringList roots;
    for (const QStorageInfo &s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || pseudo.contains(QString::fromLatin1(s.fileSystemType())))
            continue;
        if (!roots.contains(s.rootPath()))
            roots << s.rootPath();
    }
    if (!roots.contains(QStringLiteral("/")))
        roots.prepend(QStringLiteral("/"));
    roots.sort();
    return roots;
}
} // namespace

std::function<QStringList()> frmGAbre_Arq::unidades = mountedRoots;

QString caminhoPasta(const QString &folder)
{
    return QDir::cleanPath(folder);
}

QString unidadeDe(const QString &path, const QStringList &roots)
{
    const QString p = caminhoPasta(path);
    QString best = QStringLiteral("/");
    for (const QString &r : roots) {
        const QString root = caminhoPasta(r);
        const bool inside = p == root || p.startsWith(root.endsWith(u'/') ? root : root + u'/');
        if (inside && root.size() > best.size())
            best = root;
    }
    return best;
}

frmGAbre_Arq::frmGAbre_Arq(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGAbre_Arq"));
    setWindowTitle(QStringLiteral("Selecionar Arquivo"));
    setSizeGripEnabled(true);

    txtArquivo = new QLineEdit(this);
    txtArquivo->setObjectName(QStringLiteral("txtArquivo"));
    cmbTipoArq = new QComboBox(this);
    cmbTipoArq->setObjectName(QStringLiteral("cmbTipoArq"));
    cmbTipoArq->setEditable(true);
    driDrive = new QComboBox(this);
    driDrive->setObjectName(QStringLiteral("driDrive"));
    dirPasta = new QListWidget(this);
    dirPasta->setObjectName(QStringLiteral("dirPasta"));
    filArquivo = new QListWidget(this);
    filArquivo->setObjectName(QStringLiteral("filArquivo"));
    cmdOk = new QPushButton(QStringLiteral("&Selecionar"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdOk->setAutoDefault(false);
    cmdSair->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Nome do Arquivo:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Unidade/Pasta:"), this), 0, 1);
    grid->addWidget(txtArquivo, 1, 0);
    grid->addWidget(driDrive, 1, 1);
    grid->addWidget(filArquivo, 2, 0);
    grid->addWidget(dirPasta, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tipo de Arquivo"), this), 3, 0);
    grid->addWidget(cmbTipoArq, 4, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdSair);
    grid->addLayout(buttons, 4, 1);

    // Loading: the program folder on its drive; the name shows the path the
    // caller gave, or the program folder.
    const QStringList roots = unidades ? unidades() : QStringList{QStringLiteral("/")};
    driDrive->addItems(roots);
    const QString inicio = gPath.isEmpty() ? QDir::currentPath() : gPath;
    int drive = int(roots.indexOf(unidadeDe(inicio, roots)));
    if (drive < 0) {
        driDrive->addItem(unidadeDe(inicio, roots));
        drive = driDrive->count() - 1;
    }
    m_unidade = drive;
    driDrive->setCurrentIndex(drive);
    m_pasta = caminhoPasta(inicio);
    txtArquivo->setText(gArquivoTexto.isEmpty() ? gPath : gArquivoTexto);
    cmbTipoArq->addItems({TipoTexto, TipoTodos});
    cmbTipoArq->setCurrentIndex(0);
    carregaPastas();
    carregaArquivos();

    connect(driDrive, &QComboBox::currentIndexChanged, this, &frmGAbre_Arq::mudaUnidade);
    connect(cmbTipoArq, &QComboBox::currentTextChanged, this, &frmGAbre_Arq::mudaTipo);
    connect(dirPasta, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { mudaPasta(item->data(PastaRole).toString()); });
    connect(filArquivo, &QListWidget::itemClicked, this, &frmGAbre_Arq::clicaArquivo);
    connect(filArquivo, &QListWidget::itemActivated, this, &frmGAbre_Arq::clicaArquivo);
    connect(cmdOk, &QPushButton::clicked, this, &frmGAbre_Arq::Selecionar);
    connect(cmdSair, &QPushButton::clicked, this, &frmGAbre_Arq::Sair);
    resize(560, 360);
}

QStringList frmGAbre_Arq::arquivos() const
{
    QStringList out;
    for (int i = 0; i < filArquivo->count(); ++i)
        out << filArquivo->item(i)->text();
    return out;
}

void frmGAbre_Arq::carregaPastas()
{
    listaPastas(dirPasta, driDrive->currentText(), m_pasta);
}

void listaPastas(QListWidget *lista, const QString &root, const QString &pasta)
{
    // As a folder list shows it: the way down from the drive's root to the
    // current folder, then the folders inside it.
    lista->clear();
    QStringList chain;
    for (QString p = caminhoPasta(pasta);; p = caminhoPasta(QFileInfo(p).path())) {
        chain.prepend(p);
        if (p == caminhoPasta(root) || p == u"/" || chain.size() > 256)
            break;
    }
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &p : chain) {
        const QString name = depth == 0 ? p : QFileInfo(p).fileName();
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + name, lista);
        item->setData(PastaRole, p);
        current = item;
        ++depth;
    }
    const QFileInfoList subs =
        QDir(pasta).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : subs) {
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + f.fileName(), lista);
        item->setData(PastaRole, caminhoPasta(f.absoluteFilePath()));
    }
    lista->setCurrentItem(current);
}

void frmGAbre_Arq::carregaArquivos()
{
    filArquivo->clear();
    filArquivo->addItems(
        QDir(m_pasta).entryList({m_padrao}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void frmGAbre_Arq::mudaTipo(const QString &text)
{
    m_padrao = text == TipoTexto ? QStringLiteral("*.txt") : QStringLiteral("*");
    carregaArquivos();
}

void frmGAbre_Arq::mudaUnidade(int index)
{
    const QString root = driDrive->itemText(index);
    const QFileInfo info(root);
    if (!info.isDir() || !info.isReadable() || !QDir(root).isReadable()) {
        ui::setBusy(false);
        ui::msgBox(QStringLiteral("Unidade Selecionada Não Possui Disquete"), ui::Buttons::Ok,
                   ui::Icon::Critical, std::nullopt, QStringLiteral("Atenção"));
        driDrive->blockSignals(true);
        driDrive->setCurrentIndex(m_unidade);
        driDrive->blockSignals(false);
        return;
    }
    if (m_unidade >= 0)
        m_ultimaPasta.insert(driDrive->itemText(m_unidade), m_pasta);
    m_unidade = index;
    m_pasta = m_ultimaPasta.value(root, caminhoPasta(root));
    // The program's own drive opens on the program folder.
    QStringList roots;
    for (int i = 0; i < driDrive->count(); ++i)
        roots << driDrive->itemText(i);
    if (!gPath.isEmpty() && unidadeDe(gPath, roots) == caminhoPasta(root)) {
        txtArquivo->setText(gPath);
        m_pasta = caminhoPasta(gPath);
    } else {
        txtArquivo->setText(caminhoPasta(root));
    }
    carregaPastas();
    carregaArquivos();
}

void frmGAbre_Arq::mudaPasta(const QString &folder)
{
    m_pasta = caminhoPasta(folder);
    txtArquivo->setText(m_pasta);
    carregaPastas();
    carregaArquivos();
}

void frmGAbre_Arq::clicaArquivo(QListWidgetItem *item)
{
    if (!item)
        return;
    txtArquivo->setText(m_pasta.endsWith(u'/') ? m_pasta + item->text()
                                               : m_pasta + u'/' + item->text());
}

void frmGAbre_Arq::Selecionar()
{
    const QString text = txtArquivo->text();
    const QFileInfo info(text);
    // A typed wildcard is no file: it only filters the list of its folder
    // (a file whose name holds such a character is still that file).
    const QString name = info.fileName();
    const bool wildcard = name.contains(u'*') || name.contains(u'?') || name.contains(u'[');
    if (wildcard && !info.isFile()) {
        if (QFileInfo(info.path()).isDir()) {
            m_pasta = caminhoPasta(info.path());
            m_padrao = name;
            carregaPastas();
            carregaArquivos();
            return;
        }
    }
    // The file itself, whatever characters its name holds.
    const bool found = !text.isEmpty() && !text.endsWith(u'/') && info.isFile();
    if (!found) {
        ui::setBusy(false);
        ui::msgBox(QStringLiteral("Você não selecionou um arquivo válido, verifique !"),
                   ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, QStringLiteral("Erro Fatal"));
        gArquivoTexto = QStringLiteral("X");
        // The name to mend, whole, as the next keys replace it.
        txtArquivo->setFocus();
        txtArquivo->selectAll();
        return;
    }
    gArquivoTexto = text;
    accept();
}

void frmGAbre_Arq::Sair()
{
    gArquivoTexto.clear();
    reject();
}

void frmGAbre_Arq::keyPressEvent(QKeyEvent *event)
{
    // Escape is the Sair button; closing the window otherwise leaves the
    // caller's value as it was.
    if (event->key() == Qt::Key_Escape) {
        Sair();
        return;
    }
    // Enter on a focused button presses it, as a click does. The buttons are
    // no default buttons: Enter in the lists opens a folder or picks a file.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (auto *botao = qobject_cast<QPushButton *>(focusWidget()); botao && botao->isEnabled()) {
            botao->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
