#include "shell/frmGAbre_Arq.h"

#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {
const QString TipoTexto = QStringLiteral("Arquivos Texto (*.txt)");
const QString TipoTodos = QStringLiteral("Todos os Arquivos (*.*)");

// A name as the mount table writes it: a blank, a tab, a line end or a
// backslash in a name is written as a backslash and three octal digits.
QByteArray decodeMountName(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto octal = [&field](qsizetype at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out.append(
                char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return out;
}

bool insideFolder(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// What a folder holds, read here and now (it may wait on the folder's mount).
FolderContents readFolderNow(const QString &folder)
{
    FolderContents c;
    const QFileInfo info(folder);
    if (!info.isDir()) {
        c.state = FolderContents::State::NotAFolder;
        return c;
    }
    if (!info.isReadable()) {
        c.state = FolderContents::State::Unreadable;
        return c;
    }
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : entries)
        (f.isDir() ? c.folders : c.files) << f.fileName();
    c.state = FolderContents::State::Read;
    return c;
}
} // namespace

QList<MountEntry> parseMountTable(const QByteArray &table)
{
    // Each line: id, parent id, device, root, mount point, options, optional
    // fields ended by "-", then the file system's type, source and options.
    QList<MountEntry> mounts;
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (dash < 0 || dash + 1 >= fields.size() || fields[4].isEmpty())
            continue;
        mounts.append({QFile::decodeName(decodeMountName(fields[4])),
                       QFile::decodeName(decodeMountName(fields[dash + 1]))});
    }
    return mounts;
}

QStringList driveRoots(const QList<MountEntry> &mounts)
{
    // Kernel and memory file systems hold no files of the operator, nor do
    // the ones that hold no data of their own (they report no size).
    static const QStringList pseudo{
        QStringLiteral("proc"),
        QStringLiteral("sysfs"),
        QStringLiteral("devpts"),
        QStringLiteral("devtmpfs"),
        QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),
        QStringLiteral("mqueue"),
        QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),
        QStringLiteral("securityfs"),
        QStringLiteral("pstore"),
        QStringLiteral("bpf"),
        QStringLiteral("configfs"),
        QStringLiteral("fusectl"),
        QStringLiteral("hugetlbfs"),
        QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"),
        QStringLiteral("efivarfs"),
        QStringLiteral("nsfs"),
        QStringLiteral("tmpfs"),
        QStringLiteral("ramfs"),
        QStringLiteral("rootfs"),
        QStringLiteral("rpc_pipefs"),
        QStringLiteral("selinuxfs"),
        QStringLiteral("nfsd"),
        QStringLiteral("fuse.portal"),
        QStringLiteral("fuse.gvfsd-fuse"),
    };
    // The system's own folders, whatever is mounted there.
    static const QStringList system{QStringLiteral("/dev"), QStringLiteral("/proc"),
                                    QStringLiteral("/sys"), QStringLiteral("/var/run"),
                                    QStringLiteral("/var/lock")};
    QStringList roots{QStringLiteral("/")};
    for (const MountEntry &m : mounts) {
        if (!m.mountPoint.startsWith(u'/') || pseudo.contains(m.type))
            continue;
        if (std::any_of(system.cbegin(), system.cend(),
                        [&m](const QString &s) { return insideFolder(m.mountPoint, s); }))
            continue;
        if (!roots.contains(m.mountPoint))
            roots << m.mountPoint;
    }
    roots.sort();
    return roots;
}

QStringList mountedDrives()
{
    // The kernel writes the table from what it holds: reading it asks no
    // mount anything.
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {QStringLiteral("/")};
    return driveRoots(parseMountTable(table.readAll()));
}

FolderContents readFolder(const QString &folder, std::chrono::milliseconds bound)
{
    // Owned by the reading too: one given up on writes where nobody reads.
    const auto contents = std::make_shared<FolderContents>();
    if (!runWithin([contents, folder] { *contents = readFolderNow(folder); }, bound))
        return {};
    return *contents;
}

std::optional<bool> isFileWithin(const QString &path, std::chrono::milliseconds bound)
{
    return lookWithin<bool>([path] { return QFileInfo(path).isFile(); }, bound);
}

void avisaUnidadeIlegivel()
{
    ui::setBusy(false);
    ui::msgBox(UnidadeSemDisquete, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
               QStringLiteral("Atenção"));
}

std::optional<FolderContents> leUnidadeEscolhida(QComboBox *drives, int index,
                                                 const QString &folder)
{
    FolderContents raiz = readFolder(drives->itemText(index));
    if (raiz.read())
        return raiz;
    avisaUnidadeIlegivel();
    QStringList roots;
    for (int i = 0; i < drives->count(); ++i)
        roots << drives->itemText(i);
    drives->setCurrentIndex(int(roots.indexOf(unidadeDe(folder, roots))));
    return std::nullopt;
}

std::function<QStringList()> frmGAbre_Arq::unidades = mountedDrives;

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

    // Loading: the data folder on its drive; the name shows the path the
    // caller gave, or the data folder.
    const QStringList roots = unidades ? unidades() : QStringList{QStringLiteral("/")};
    driDrive->addItems(roots);
    const QString dados = Pasta_Dados();
    const QString inicio = dados.isEmpty() ? QDir::currentPath() : dados;
    int drive = int(roots.indexOf(unidadeDe(inicio, roots)));
    if (drive < 0) {
        driDrive->addItem(unidadeDe(inicio, roots));
        drive = driDrive->count() - 1;
    }
    m_unidade = drive;
    driDrive->setCurrentIndex(drive);
    m_pasta = caminhoPasta(inicio);
    txtArquivo->setText(gArquivoTexto.isEmpty() ? dados : gArquivoTexto);
    cmbTipoArq->addItems({TipoTexto, TipoTodos});
    cmbTipoArq->setCurrentIndex(0);
    carregaListas(readFolder(m_pasta));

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

void frmGAbre_Arq::carregaListas(const FolderContents &conteudo)
{
    listaPastas(dirPasta, driDrive->currentText(), m_pasta, conteudo.folders);
    m_arquivos = conteudo.files;
    carregaArquivos();
}

void listaPastas(QListWidget *lista, const QString &root, const QString &pasta,
                 const QStringList &subpastas)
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
    const QString dentro = caminhoPasta(pasta);
    for (const QString &nome : subpastas) {
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + nome, lista);
        item->setData(PastaRole, caminhoPasta(dentro + u'/' + nome));
    }
    lista->setCurrentItem(current);
}

void frmGAbre_Arq::carregaArquivos()
{
    // The folder as last read: typing a type reads no drive.
    filArquivo->clear();
    for (const QString &arquivo : std::as_const(m_arquivos))
        if (QDir::match(QStringList{m_padrao}, arquivo))
            filArquivo->addItem(arquivo);
}

void frmGAbre_Arq::mudaTipo(const QString &text)
{
    m_padrao = text == TipoTexto ? QStringLiteral("*.txt") : QStringLiteral("*");
    carregaArquivos();
}

void frmGAbre_Arq::mudaUnidade(int index)
{
    const QString root = driDrive->itemText(index);
    // Read away from the window: a drive that does not answer is told after
    // a few seconds, as one that cannot be read.
    const FolderContents raiz = readFolder(root);
    if (!raiz.read()) {
        avisaUnidadeIlegivel();
        driDrive->blockSignals(true);
        driDrive->setCurrentIndex(m_unidade);
        driDrive->blockSignals(false);
        return;
    }
    if (m_unidade >= 0)
        m_ultimaPasta.insert(driDrive->itemText(m_unidade), m_pasta);
    m_unidade = index;
    m_pasta = m_ultimaPasta.value(root, caminhoPasta(root));
    // The data folder's own drive opens on the data folder.
    QStringList roots;
    for (int i = 0; i < driDrive->count(); ++i)
        roots << driDrive->itemText(i);
    const QString dados = Pasta_Dados();
    if (!dados.isEmpty() && unidadeDe(dados, roots) == caminhoPasta(root)) {
        txtArquivo->setText(dados);
        m_pasta = caminhoPasta(dados);
    } else {
        txtArquivo->setText(caminhoPasta(root));
    }
    carregaListas(m_pasta == caminhoPasta(root) ? raiz : readFolder(m_pasta));
}

void frmGAbre_Arq::mudaPasta(const QString &folder)
{
    // A folder whose drive stopped answering is left, and told.
    const FolderContents conteudo = readFolder(caminhoPasta(folder));
    if (conteudo.state == FolderContents::State::NoAnswer) {
        avisaUnidadeIlegivel();
        return;
    }
    m_pasta = caminhoPasta(folder);
    txtArquivo->setText(m_pasta);
    carregaListas(conteudo);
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
    // Asked away from the window: a name on a share that stopped answering
    // is refused after a few seconds, as a name that finds no file.
    const std::optional<bool> isFile = isFileWithin(text);
    // A typed wildcard is no file: it only filters the list of its folder
    // (a file whose name holds such a character is still that file).
    const QString name = info.fileName();
    const bool wildcard = name.contains(u'*') || name.contains(u'?') || name.contains(u'[');
    if (wildcard && isFile.has_value() && !*isFile) {
        const FolderContents conteudo = readFolder(info.path());
        if (conteudo.state != FolderContents::State::NotAFolder
            && conteudo.state != FolderContents::State::NoAnswer) {
            m_pasta = caminhoPasta(info.path());
            m_padrao = name;
            carregaListas(conteudo);
            return;
        }
    }
    // The file itself, whatever characters its name holds.
    const bool found = !text.isEmpty() && !text.endsWith(u'/') && isFile.value_or(false);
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
