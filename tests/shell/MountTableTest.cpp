#include "shell/frmGAbre_Arq.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// A mount table as the system writes it: optional fields of any number before
// the "-", names with blanks, tabs and backslashes written as octal escapes,
// kernel and memory file systems, the system's own folders, a mount point
// mounted twice and a line cut short.
const QByteArray Table =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
    "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "45 27 8:17 / /media/Pen\\040Drive rw shared:5 master:2 - vfat /dev/sdb1 rw\n"
    "46 27 0:41 / /mnt/rede rw - nfs4 servidor:/dados rw\n"
    "47 27 0:42 / /mnt/back\\134slash rw - fuse.sshfs a@b:/ rw\n"
    "48 27 0:43 / /srv/a\\011b rw - xfs /dev/sdc rw\n"
    "49 27 0:44 / /developer rw - ext4 /dev/sdd rw\n"
    "50 27 0:45 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "51 21 0:46 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
    "52 23 8:33 / /dev/disco rw - ext4 /dev/sde rw\n"
    "53 27 8:34 / /var/lock rw - ext4 /dev/sdf rw\n"
    "54 27 8:17 / /media/Pen\\040Drive rw - vfat /dev/sdb1 rw\n"
    "55 27 0:47 / /sem/tipo rw\n"
    "56 27 0:48 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";

TEST(MountTable, NamesAreDecodedAndTypesRead)
{
    const QList<MountEntry> mounts = parseMountTable(Table);
    QStringList seen;
    for (const MountEntry &m : mounts)
        seen << m.mountPoint + u'|' + m.type;
    EXPECT_EQ(seen.size(), 14) << seen.join(u'\n').toStdString();
    EXPECT_TRUE(seen.contains(q("/media/Pen Drive|vfat")));
    EXPECT_TRUE(seen.contains(q("/mnt/back\\slash|fuse.sshfs")));
    EXPECT_TRUE(seen.contains(q("/srv/a\tb|xfs")));
    EXPECT_TRUE(seen.contains(q("/|ext4")));
    EXPECT_FALSE(seen.join(u'\n').contains(q("/sem/tipo")));
}

// Only file systems that can hold the operator's files are drives, outside the
// system's own folders; "/" is always one; each once, in order.
TEST(MountTable, DrivesLeaveOutWhatHoldsNoFilesOfTheOperator)
{
    EXPECT_EQ(driveRoots(parseMountTable(Table)),
              (QStringList{q("/"), q("/developer"), q("/media/Pen Drive"), q("/mnt/back\\slash"),
                           q("/mnt/rede"), q("/srv/a\tb")}));
    EXPECT_EQ(driveRoots({}), QStringList{q("/")});
}

} // namespace
