<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
    <context>
        <name>CAboutDlg</name>
        <message>
            <source>Version:</source>
            <translation>Version:</translation>
        </message>
        <message>
            <source>Support: </source>
            <translation>Hilfe: </translation>
        </message>
        <message>
            <source>Home page: </source>
            <translation>Startseite: </translation>
        </message>
        <message>
            <source>Tovaro is free software for saving videos.</source>
            <translation>Tovaro ist freie Software zum Speichern von Videos.</translation>
        </message>
    </context>
    <context>
        <name>CAddUrlUi</name>
        <message>
            <source>Video URL:</source>
            <translation>Video-URL:</translation>
        </message>
        <message>
            <source>Use one URL per line please!</source>
            <translation>Bitte eine URL pro Zeile!</translation>
        </message>
        <message>
            <source>Only one</source>
            <translation>Nur eine</translation>
        </message>
        <message>
            <source>Add more</source>
            <translation>Mehrere</translation>
        </message>
        <message>
            <source>Original format</source>
            <translation>Originalformat</translation>
        </message>
        <message>
            <source>Save as:</source>
            <translation>Speichern als:</translation>
        </message>
        <message>
            <source>Save to:</source>
            <translation>Speichern in:</translation>
        </message>
        <message>
            <source>Setting</source>
            <translation>Einstellung</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>Öffnen</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>Download now</source>
            <translation>Jetzt laden</translation>
        </message>
        <message>
            <source>Download later</source>
            <translation>Später laden</translation>
        </message>
        <message>
            <source>Add URL</source>
            <translation>URL hinzufügen</translation>
        </message>
        <message>
            <source>Please choose a folder to save the videos to.</source>
            <translation>Bitte einen Ordner für die Videos wählen.</translation>
        </message>
        <message>
            <source>The folder "%1" cannot be created.</source>
            <translation>Der Ordner „%1“ kann nicht angelegt werden.</translation>
        </message>
        <message>
            <source>The folder "%1" cannot be written to.</source>
            <translation>In den Ordner „%1“ kann nicht geschrieben werden.</translation>
        </message>
    </context>
    <context>
        <name>CDesktopNotifier</name>
        <message>
            <source>Show in folder</source>
            <translation>Im Ordner zeigen</translation>
        </message>
    </context>
    <context>
        <name>CDownWidget</name>
        <message>
            <source>Downloading</source>
            <translation>Wird geladen</translation>
        </message>
        <message>
            <source>Please wait to get video information...</source>
            <translation>Videoinformationen werden geholt …</translation>
        </message>
        <message>
            <source>Speed</source>
            <translation>Tempo</translation>
        </message>
        <message>
            <source>site table</source>
            <translation>Seitentabelle</translation>
        </message>
        <message>
            <source>yt-dlp</source>
            <translation>yt-dlp</translation>
        </message>
        <message>
            <source>page</source>
            <translation>Seite</translation>
        </message>
        <message>
            <source>Found by: %1</source>
            <translation>Gefunden über: %1</translation>
        </message>
    </context>
    <context>
        <name>CEditSearch</name>
        <message>
            <source>Clear</source>
            <translation>Leeren</translation>
        </message>
    </context>
    <context>
        <name>CLibraryWidget</name>
        <message>
            <source>Title</source>
            <translation>Titel</translation>
        </message>
        <message>
            <source>Format</source>
            <translation>Format</translation>
        </message>
        <message>
            <source>Added Time</source>
            <translation>Hinzugefügt</translation>
        </message>
        <message>
            <source>Size</source>
            <translation>Größe</translation>
        </message>
        <message>
            <source>Duration</source>
            <translation>Dauer</translation>
        </message>
        <message>
            <source>Filter</source>
            <translation>Filter</translation>
        </message>
    </context>
    <context>
        <name>CMessageBox</name>
        <message>
            <source>Don’t show this message next time.</source>
            <translation>Diese Meldung nicht mehr zeigen.</translation>
        </message>
        <message>
            <source>Apply to all</source>
            <translation>Für alle übernehmen</translation>
        </message>
        <message>
            <source>Remove the file from disk.</source>
            <translation>Die Datei auch von der Festplatte löschen.</translation>
        </message>
        <message>
            <source>Ok</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>No</source>
            <translation>Nein</translation>
        </message>
        <message>
            <source>Yes</source>
            <translation>Ja</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>Beenden</translation>
        </message>
    </context>
    <context>
        <name>COlvexYoutubeConverter</name>
        <message>
            <source>The conversion could not start: %1 (error %2).</source>
            <translation>Die Umwandlung konnte nicht beginnen: %1 (Fehler %2).</translation>
        </message>
        <message>
            <source>Show</source>
            <translation>Anzeigen</translation>
        </message>
        <message>
            <source>Hide</source>
            <translation>Ausblenden</translation>
        </message>
        <message>
            <source>Tovaro: no task running</source>
            <translation>Tovaro: keine Aufgabe läuft</translation>
        </message>
        <message numerus="yes">
            <source>Tovaro: %n task(s) running, %1% done</source>
            <translation>
                <numerusform>Tovaro: %n Aufgabe läuft, %1 % fertig</numerusform>
                <numerusform>Tovaro: %n Aufgaben laufen, %1 % fertig</numerusform>
            </translation>
        </message>
        <message>
            <source>Download finished</source>
            <translation>Download abgeschlossen</translation>
        </message>
        <message>
            <source>Download failed</source>
            <translation>Download fehlgeschlagen</translation>
        </message>
        <message>
            <source>Conversion failed</source>
            <translation>Umwandlung fehlgeschlagen</translation>
        </message>
        <message>
            <source>Download %1?</source>
            <translation>%1 laden?</translation>
        </message>
        <message>
            <source>NONE</source>
            <translation>KEINE</translation>
        </message>
        <message>
            <source>Failed</source>
            <translation>Fehlgeschlagen</translation>
        </message>
        <message>
            <source>Please choose a folder to save the videos in.</source>
            <translation>Bitte einen Ordner für die Videos wählen.</translation>
        </message>
        <message>
            <source>Duplicated task detected</source>
            <translation>Doppelte Aufgabe</translation>
        </message>
        <message>
            <source> is already in the list,do you want to redownload?</source>
            <translation> ist schon in der Liste. Erneut laden?</translation>
        </message>
        <message>
            <source>The task could not be created.</source>
            <translation>Die Aufgabe konnte nicht angelegt werden.</translation>
        </message>
        <message>
            <source>The copy in the output folder could not be made.</source>
            <translation>Die Kopie im Zielordner konnte nicht angelegt werden.</translation>
        </message>
        <message>
            <source>Are you sure you want to remove the selected task from the list?</source>
            <translation>Die gewählte Aufgabe wirklich aus der Liste entfernen?</translation>
        </message>
        <message>
            <source>Do you want to delete the selected item(s)?</source>
            <translation>Die gewählten Einträge löschen?</translation>
        </message>
        <message>
            <source> you sure you want to empty the task list ?</source>
            <translation> Die Aufgabenliste wirklich leeren?</translation>
        </message>
        <message>
            <source>' file not founded!</source>
            <translation>“ nicht gefunden!</translation>
        </message>
        <message>
            <source>Are  you sure you want to remove the selected file from the library?</source>
            <translation>Die gewählte Datei wirklich aus der Bibliothek entfernen?</translation>
        </message>
        <message>
            <source> Do you want to delete the selected item(s)?</source>
            <translation> Die gewählten Einträge löschen?</translation>
        </message>
        <message>
            <source>Are you sure you want to empty the library ?</source>
            <translation>Die Bibliothek wirklich leeren?</translation>
        </message>
        <message>
            <source>Task list</source>
            <translation>Aufgaben</translation>
        </message>
        <message>
            <source>Library</source>
            <translation>Bibliothek</translation>
        </message>
        <message>
            <source>Show as list</source>
            <translation>Als Liste</translation>
        </message>
        <message>
            <source>Cover flow</source>
            <translation>Cover-Flow</translation>
        </message>
        <message>
            <source>Add a URL</source>
            <translation>URL hinzufügen</translation>
        </message>
        <message>
            <source>Play</source>
            <translation>Abspielen</translation>
        </message>
        <message>
            <source>Show in folder</source>
            <translation>Im Ordner zeigen</translation>
        </message>
        <message>
            <source>Start task</source>
            <translation>Aufgabe starten</translation>
        </message>
        <message>
            <source>Pause task</source>
            <translation>Aufgabe anhalten</translation>
        </message>
        <message>
            <source>Delete task</source>
            <translation>Aufgabe löschen</translation>
        </message>
        <message>
            <source>Delete item</source>
            <translation>Eintrag löschen</translation>
        </message>
        <message>
            <source>Check source page</source>
            <translation>Quellseite öffnen</translation>
        </message>
        <message>
            <source>Queue</source>
            <translation>Einreihen</translation>
        </message>
        <message>
            <source>Move up</source>
            <translation>Nach oben</translation>
        </message>
        <message>
            <source>Move down</source>
            <translation>Nach unten</translation>
        </message>
        <message>
            <source>Pause</source>
            <translation>Anhalten</translation>
        </message>
        <message>
            <source>Start</source>
            <translation>Starten</translation>
        </message>
        <message>
            <source>Retry</source>
            <translation>Wiederholen</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>Löschen</translation>
        </message>
        <message>
            <source>Pause all</source>
            <translation>Alle anhalten</translation>
        </message>
        <message>
            <source>Start all</source>
            <translation>Alle starten</translation>
        </message>
        <message>
            <source>Retry all</source>
            <translation>Alle wiederholen</translation>
        </message>
        <message>
            <source>Delete all</source>
            <translation>Alle löschen</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>Beenden</translation>
        </message>
        <message>
            <source>Rename</source>
            <translation>Umbenennen</translation>
        </message>
        <message>
            <source>Convert</source>
            <translation>Umwandeln</translation>
        </message>
        <message>
            <source>Empty all</source>
            <translation>Alles leeren</translation>
        </message>
        <message>
            <source>About</source>
            <translation>Über</translation>
        </message>
        <message>
            <source>Check for updates</source>
            <translation>Nach Updates suchen</translation>
        </message>
        <message>
            <source>Support</source>
            <translation>Hilfe</translation>
        </message>
        <message>
            <source>Online guide</source>
            <translation>Online-Anleitung</translation>
        </message>
        <message>
            <source>Option</source>
            <translation>Einstellungen</translation>
        </message>
        <message>
            <source>Find us on Facebook</source>
            <translation>Tovaro auf Facebook</translation>
        </message>
        <message>
            <source>Find us on Twitter</source>
            <translation>Tovaro auf Twitter</translation>
        </message>
        <message>
            <source>Task</source>
            <translation>Aufgabe</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Hilfe</translation>
        </message>
        <message>
            <source>Some tasks unfinished. Would you like to quit at once?</source>
            <translation>Einige Aufgaben sind nicht fertig. Trotzdem sofort beenden?</translation>
        </message>
        <message>
            <source>Does not support the resumable transmission(downloading)</source>
            <translation>Der Server kann den Download nicht fortsetzen</translation>
        </message>
        <message>
            <source>Not enough disk space</source>
            <translation>Nicht genug Speicherplatz</translation>
        </message>
        <message>
            <source>Do not use</source>
            <translation>Nicht verwenden</translation>
        </message>
    </context>
    <context>
        <name>COptionSetting</name>
        <message>
            <source>Ok</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Ctrl+O</source>
            <translation>Ctrl+O</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>Ctrl+W</source>
            <translation>Ctrl+W</translation>
        </message>
        <message>
            <source>General</source>
            <translation>Allgemein</translation>
        </message>
        <message>
            <source>Update settings</source>
            <translation>Updates</translation>
        </message>
        <message>
            <source>Downloads</source>
            <translation>Downloads</translation>
        </message>
        <message>
            <source>Option</source>
            <translation>Einstellungen</translation>
        </message>
    </context>
    <context>
        <name>COtherWidget</name>
        <message>
            <source>Show notice when program closed with task unfinished.</source>
            <translation>Beim Beenden mit unfertigen Aufgaben nachfragen.</translation>
        </message>
        <message>
            <source>Max Run(1-5):</source>
            <translation>Gleichzeitig (1–5):</translation>
        </message>
        <message>
            <source>Segments at once:</source>
            <translation>Segmente gleichzeitig:</translation>
        </message>
        <message>
            <source>Pieces of a streamed video (HLS or DASH) one download fetches at the same time</source>
            <translation>Teile eines gestreamten Videos (HLS oder DASH), die ein Download gleichzeitig lädt</translation>
        </message>
        <message>
            <source>Keep running in the tray when the window is closed</source>
            <translation>Nach dem Schließen des Fensters im Infobereich weiterlaufen</translation>
        </message>
        <message>
            <source>Show a desktop notification when a task ends</source>
            <translation>Bei Ende einer Aufgabe eine Benachrichtigung zeigen</translation>
        </message>
        <message>
            <source>Offer a copied address when the window gains focus</source>
            <translation>Kopierte Adresse anbieten, wenn das Fenster aktiv wird</translation>
        </message>
        <message>
            <source>(New setting will be active until the program restarted.)</source>
            <translation>(Gilt nach einem Neustart des Programms.)</translation>
        </message>
        <message>
            <source>yt-dlp program:</source>
            <translation>yt-dlp-Programm:</translation>
        </message>
        <message>
            <source>looked for on PATH</source>
            <translation>wird im PATH gesucht</translation>
        </message>
        <message>
            <source>Resolves pages outside the site table. Leave empty to use yt-dlp from PATH.</source>
            <translation>Löst Seiten außerhalb der Seitentabelle auf. Leer lassen, um yt-dlp aus dem PATH zu verwenden.</translation>
        </message>
        <message>
            <source>not found</source>
            <translation>nicht gefunden</translation>
        </message>
        <message>
            <source>checking...</source>
            <translation>wird geprüft …</translation>
        </message>
        <message>
            <source>found: %1</source>
            <translation>gefunden: %1</translation>
        </message>
    </context>
    <context>
        <name>CSingleInstance</name>
        <message>
            <source>There is no private runtime folder for this user.</source>
            <translation>Für diesen Benutzer gibt es keinen privaten Laufzeitordner.</translation>
        </message>
        <message>
            <source>The folder "%1" cannot be created: %2.</source>
            <translation>Der Ordner „%1“ kann nicht angelegt werden: %2.</translation>
        </message>
        <message>
            <source>The folder "%1" is not a folder of this user closed to others.</source>
            <translation>Der Ordner „%1“ gehört nicht diesem Benutzer allein.</translation>
        </message>
        <message>
            <source>"%1" is not a socket.</source>
            <translation>„%1“ ist kein Socket.</translation>
        </message>
        <message>
            <source>The socket "%1" is not this user's own.</source>
            <translation>Der Socket „%1“ gehört nicht diesem Benutzer.</translation>
        </message>
        <message>
            <source>The lock "%1" cannot be taken.</source>
            <translation>Die Sperre „%1“ kann nicht gesetzt werden.</translation>
        </message>
        <message>
            <source>The running Tovaro does not answer.</source>
            <translation>Das laufende Tovaro antwortet nicht.</translation>
        </message>
        <message>
            <source>Too many addresses to hand over.</source>
            <translation>Zu viele Adressen zum Übergeben.</translation>
        </message>
        <message>
            <source>The running Tovaro did not take the addresses.</source>
            <translation>Das laufende Tovaro hat die Adressen nicht angenommen.</translation>
        </message>
        <message>
            <source>This process is not the running Tovaro.</source>
            <translation>Dieser Prozess ist nicht das laufende Tovaro.</translation>
        </message>
    </context>
    <context>
        <name>CUpdateWidget</name>
        <message>
            <source>Enable automatic update check</source>
            <translation>Automatisch nach Updates suchen</translation>
        </message>
        <message>
            <source>Number of days between update checks</source>
            <translation>Tage zwischen zwei Suchen</translation>
        </message>
        <message>
            <source>Update every day</source>
            <translation>Täglich suchen</translation>
        </message>
        <message>
            <source>Update every week</source>
            <translation>Wöchentlich suchen</translation>
        </message>
        <message>
            <source>Update every month</source>
            <translation>Monatlich suchen</translation>
        </message>
    </context>
    <context>
        <name>CWelcomeWidget</name>
        <message>
            <source>Please click  ''</source>
            <translation>Bitte klicken Sie auf  „</translation>
        </message>
        <message>
            <source>''  to start your YouTube downloading journey!</source>
            <translation>“  und laden Sie Ihr erstes Video!</translation>
        </message>
        <message>
            <source>Follow us on:</source>
            <translation>Folgen Sie uns:</translation>
        </message>
    </context>
    <context>
        <name>Profile</name>
        <message>
            <source>Format settings</source>
            <translation>Formateinstellungen</translation>
        </message>
        <message>
            <source>Container:</source>
            <translation>Container:</translation>
        </message>
        <message>
            <source> px</source>
            <translation> px</translation>
        </message>
        <message>
            <source> kbit/s</source>
            <translation> kbit/s</translation>
        </message>
        <message>
            <source>As the source</source>
            <translation>Wie die Quelle</translation>
        </message>
        <message>
            <source>Mono</source>
            <translation>Mono</translation>
        </message>
        <message>
            <source>Stereo</source>
            <translation>Stereo</translation>
        </message>
        <message>
            <source>Width:</source>
            <translation>Breite:</translation>
        </message>
        <message>
            <source>Height:</source>
            <translation>Höhe:</translation>
        </message>
        <message>
            <source>Video bit rate:</source>
            <translation>Video-Bitrate:</translation>
        </message>
        <message>
            <source>Frame rate:</source>
            <translation>Bildrate:</translation>
        </message>
        <message>
            <source>Audio bit rate:</source>
            <translation>Audio-Bitrate:</translation>
        </message>
        <message>
            <source>Sample rate:</source>
            <translation>Abtastrate:</translation>
        </message>
        <message>
            <source>Channels:</source>
            <translation>Kanäle:</translation>
        </message>
        <message>
            <source>The settings apply until the program ends, but could not be kept:
%1</source>
            <translation>Die Einstellungen gelten bis zum Programmende, konnten aber nicht gespeichert werden:
%1</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>The proxy host "%1" is not a valid host name.</source>
            <translation>Der Proxy-Host „%1“ ist kein gültiger Hostname.</translation>
        </message>
        <message>
            <source>The proxy host is longer than %1 characters.</source>
            <translation>Der Proxy-Host ist länger als %1 Zeichen.</translation>
        </message>
        <message>
            <source>The proxy user name has characters outside Latin-1.</source>
            <translation>Der Proxy-Benutzername enthält Zeichen außerhalb von Latin-1.</translation>
        </message>
        <message>
            <source>The proxy user name is longer than %1 characters.</source>
            <translation>Der Proxy-Benutzername ist länger als %1 Zeichen.</translation>
        </message>
        <message>
            <source>The proxy password has characters outside Latin-1.</source>
            <translation>Das Proxy-Passwort enthält Zeichen außerhalb von Latin-1.</translation>
        </message>
        <message>
            <source>The proxy password is longer than %1 characters.</source>
            <translation>Das Proxy-Passwort ist länger als %1 Zeichen.</translation>
        </message>
        <message>
            <source>Proxy</source>
            <translation>Proxy</translation>
        </message>
        <message>
            <source>Downloads go without a proxy.</source>
            <translation>Downloads laufen ohne Proxy.</translation>
        </message>
    </context>
    <context>
        <name>QSplashDlg</name>
        <message>
            <source>Version:</source>
            <translation>Version:</translation>
        </message>
        <message>
            <source>Paste a page address, get the video.</source>
            <translation>Seitenadresse einfügen, Video erhalten.</translation>
        </message>
    </context>
    <context>
        <name>TStateInfo</name>
        <message>
            <source>Paused</source>
            <translation>Angehalten</translation>
        </message>
        <message>
            <source>Downloading</source>
            <translation>Wird geladen</translation>
        </message>
        <message>
            <source>Queued</source>
            <translation>Wartet</translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>Gestoppt</translation>
        </message>
        <message>
            <source>Failed</source>
            <translation>Fehlgeschlagen</translation>
        </message>
        <message>
            <source>Converting</source>
            <translation>Wird umgewandelt</translation>
        </message>
        <message>
            <source>Convert file error</source>
            <translation>Umwandlungsfehler</translation>
        </message>
        <message>
            <source>Sucessful</source>
            <translation>Fertig</translation>
        </message>
    </context>
</TS>
