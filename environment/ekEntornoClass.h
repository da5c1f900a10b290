#pragma once

#include "platform/IniFile.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <memory>

namespace tabulix {

enum TSoftwareEstiloLista : quint8 { seNativo, seAzul, seVerdeDravo };

struct TSoftwareEstilo {
    TSoftwareEstiloLista Estilo = seNativo;
};

// The program's own folders, INI files, versions and title, filled once at start-up.
// Folder fields end in "/"; DirConfig and DirSettings are file paths despite their names.
struct tSoftware {
    QString VerFull;
    QString VerUser;
    QString Directory;
    QString DirExe;
    QString DirSettings;
    QString DirLocal;
    QString DirAppLocal;
    QString DirAppLocalTemp;
    QString Title;
    QString DirConfig;
    // Installed by the system's packages: the program's folder cannot be written, so
    // Config.ini is the user's own and updates come with the packages.
    bool PackageManaged = false;
    std::unique_ptr<platform::TIniFile> Config;
    std::unique_ptr<platform::TIniFile> Settings;
    QString MailSupport;
    QString url_Facebook;
    QString url_Web;
    TSoftwareEstilo Estilo;
};

// The Windows classification the program has always recorded; on other systems
// the running system is wvUnknown.
enum TDSiWindowsVersion : quint8 {
    wvUnknown,
    wvWin31,
    wvWin95,
    wvWin95OSR2,
    wvWin98,
    wvWin98SE,
    wvWinME,
    wvWin9x,
    wvWinNT3,
    wvWinNT4,
    wvWin2000,
    wvWinXP,
    wvWinNT,
    wvWinServer2003,
    wvWinVista,
    wvWinServer2008,
    wvWinServer2008OrVistaSP1,
    wvWin7,
    wvWinServer2008R2,
    wvWin7OrServer2008R2,
};

enum tWindowsPlataform : quint8 { wp32, wp64 };

struct tSystem {
    QString MachineGuid;
    QString WindowsID;
    QString WindowsVer_Desc;
    TDSiWindowsVersion WindowsVer = wvUnknown;
    tWindowsPlataform WindowsPlataform = wp32;
    QString Computer_Name;
    QString IP_Local; // empty; filled on request (GetLocalIP), a host-name lookup that may block
    QString IP_Publica;
    QString DesktopDir;
};

// An application log kept in memory and, once someone opens f, appended to that file.
// It records nothing while fActivo is false; nothing in this program switches it on.
struct TAppLog {
    bool fActivo = false;
    std::unique_ptr<QFile> f; // absent until opened; writes to a missing or closed file are dropped
    bool fAbierto = false;
    QStringList flog;

    static TAppLog New();
    // Adds "dd-mm-yyyy hh:nn:ss  == text" (local time) to flog and to f.
    void AddLog(const QString& pLog);
    void Clar();
    // The lines of flog, each followed by CR LF.
    QString log() const;
};

struct TEntornoVarsUsuairo {
    QString COD_CENTRO;
    QString VNOCUSU;
    QString VNOM_COMPLETO;
    int IDUSU = 0;
};

// Facts about a signed-in user. This program has no sign-in, so they keep their
// empty values.
struct tEntornoVars {
    TEntornoVarsUsuairo UsuarioAcceso;
    QVariant id_User; // Null
    int id_gru = 0;
    QString id_Deps;
    int id_Emp = 0;
    QString Cod_User;
    int id_sessions = 0;
    QString id_UserName;
    QString Rol_user;
    bool isAdmin = false;
    bool isSupeAdmin = false;
    bool isRespDepart = false;
    bool isGestProyecto = false;
    bool ActivarFuncionesDesarrollo = false;
    TAppLog AppLog;

    // Throws tabulix::Error when id_User holds a number that is no whole number.
    int IDUSU_Int() const;
    QString IDUSU_str() const;
    bool isAdminOrSuperAdmin() const { return isAdmin || isSupeAdmin; }
    bool isRespDepartamento() const { return isRespDepart; }
};

} // namespace tabulix
