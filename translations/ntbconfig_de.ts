<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ntb</name>
    <message>
        <source>Another port is chosen: connect again</source>
        <translation>Ein anderer Anschluss ist gewählt: erneut verbinden</translation>
    </message>
    <message>
        <source>Reading block %1</source>
        <translation>Block %1 wird gelesen</translation>
    </message>
    <message>
        <source>Probing modules</source>
        <translation>Module werden erkannt</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Slot %1: the stored counter or pulse values do not fit their fields, so the slot got its default settings.</source>
        <translation>Steckplatz %1: Die gespeicherten Zähler- oder Impulswerte passen nicht in ihre Felder, daher erhielt der Steckplatz seine Standardeinstellungen.</translation>
    </message>
    <message>
        <source>Writing block %1</source>
        <translation>Block %1 wird geschrieben</translation>
    </message>
    <message>
        <source>Verifying block %1</source>
        <translation>Block %1 wird geprüft</translation>
    </message>
    <message>
        <source>Writing stamp and lock word</source>
        <translation>Zeitstempel und Sperrwort werden geschrieben</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Heruntergeladen</translation>
    </message>
    <message>
        <source>Clearing stored configuration</source>
        <translation>Gespeicherte Konfiguration wird gelöscht</translation>
    </message>
    <message>
        <source>Waiting for configuration</source>
        <translation>Warten auf Konfiguration</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Verbindung wird hergestellt</translation>
    </message>
    <message>
        <source>Produce .EDS file is OK</source>
        <translation>.EDS-Datei erfolgreich erstellt</translation>
    </message>
    <message>
        <source>Produce EDS file is OK</source>
        <translation>EDS-Datei erfolgreich erstellt</translation>
    </message>
    <message>
        <source>Module Arrangement has benn changed!</source>
        <translation>Die Modulanordnung wurde geändert!</translation>
    </message>
    <message>
        <source>Are you sure to delete data stored in 4000CAN EEPROM, and reconnect to 4000CAN</source>
        <translation>Sollen die im EEPROM des 4000CAN gespeicherten Daten wirklich gelöscht und der 4000CAN erneut verbunden werden?</translation>
    </message>
    <message>
        <source>No configuration stored: defaults apply</source>
        <translation>Keine Konfiguration gespeichert: Standardwerte gelten</translation>
    </message>
    <message>
        <source>The stored configuration is incomplete: the last download did not finish. Download it again.</source>
        <translation>Die gespeicherte Konfiguration ist unvollständig: Der letzte Download wurde nicht beendet. Laden Sie sie erneut herunter.</translation>
    </message>
    <message>
        <source>Another device operation is still running</source>
        <translation>Ein anderer Gerätevorgang läuft noch</translation>
    </message>
    <message>
        <source>No serial port is selected!</source>
        <translation>Keine serielle Schnittstelle gewählt!</translation>
    </message>
    <message>
        <source>No serial port</source>
        <translation>Keine serielle Schnittstelle</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>Hardware Error</source>
        <translation>Hardwarefehler</translation>
    </message>
    <message>
        <source>NodeID or Hardware error</source>
        <translation>Node-ID- oder Hardwarefehler</translation>
    </message>
    <message>
        <source>Received data is illegal</source>
        <translation>Empfangene Daten sind ungültig</translation>
    </message>
    <message>
        <source>BaudRate Error</source>
        <translation>Baudratenfehler</translation>
    </message>
    <message>
        <source>BaudRate error</source>
        <translation>Baudratenfehler</translation>
    </message>
    <message>
        <source>Version Error</source>
        <translation>Versionsfehler</translation>
    </message>
    <message>
        <source>Firmware is old version or damaged</source>
        <translation>Firmware ist veraltet oder beschädigt</translation>
    </message>
    <message>
        <source>Application Error</source>
        <translation>Anwendungsfehler</translation>
    </message>
    <message>
        <source>Not the CANopen Slave Device (NTB-3x60)</source>
        <translation>Kein CANopen-Slave-Gerät (NTB-3x60)</translation>
    </message>
    <message>
        <source>Connect to the device before downloading</source>
        <translation>Vor dem Herunterladen mit dem Gerät verbinden</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Download interrupted: the device holds a partial configuration. Run the download again.</source>
        <translation>Download unterbrochen: Das Gerät enthält eine unvollständige Konfiguration. Führen Sie den Download erneut aus.</translation>
    </message>
    <message>
        <source>Download interrupted</source>
        <translation>Download unterbrochen</translation>
    </message>
    <message>
        <source>Verify failed</source>
        <translation>Prüfung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Port closed</source>
        <translation>Schnittstelle geschlossen</translation>
    </message>
    <message>
        <source> 0: Dir/Pulse Counting</source>
        <translation> 0: Richtung/Impuls-Zählung</translation>
    </message>
    <message>
        <source> 1: Up/Down Counting</source>
        <translation> 1: Aufwärts/Abwärts-Zählung</translation>
    </message>
    <message>
        <source> 2: Frequency Mode</source>
        <translation> 2: Frequenzmodus</translation>
    </message>
    <message>
        <source> 3: Up Counting</source>
        <translation> 3: Aufwärtszählung</translation>
    </message>
    <message>
        <source> 4: AB Phase</source>
        <translation> 4: AB-Phase</translation>
    </message>
    <message>
        <source> 0: Burst Count</source>
        <translation> 0: Burst-Impulszahl</translation>
    </message>
    <message>
        <source> 1: Continuos</source>
        <translation> 1: Kontinuierlich</translation>
    </message>
    <message>
        <source>DI/DO Object</source>
        <translation>DI/DO-Objekte</translation>
    </message>
    <message>
        <source>AI/AO Object</source>
        <translation>AI/AO-Objekte</translation>
    </message>
    <message>
        <source>T-4K Counter Object</source>
        <translation>T-4K-Zählerobjekte</translation>
    </message>
    <message>
        <source>T-4K PWM Object</source>
        <translation>T-4K-PWM-Objekte</translation>
    </message>
    <message>
        <source>Slot No.</source>
        <translation>Steckplatz-Nr.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>DO Ch No.</source>
        <translation>DO-Kanäle</translation>
    </message>
    <message>
        <source>AO Ch No.</source>
        <translation>AO-Kanäle</translation>
    </message>
    <message>
        <source>DI Ch No.</source>
        <translation>DI-Kanäle</translation>
    </message>
    <message>
        <source>AI Ch No.</source>
        <translation>AI-Kanäle</translation>
    </message>
    <message>
        <source>CNT Ch No.</source>
        <translation>CNT-Kanäle</translation>
    </message>
    <message>
        <source>PWM Ch No.</source>
        <translation>PWM-Kanäle</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Starting</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>the device may now hold a partial configuration: run the download again</source>
        <translation>das Gerät enthält jetzt möglicherweise eine unvollständige Konfiguration: führen Sie den Download erneut aus</translation>
    </message>
    <message>
        <source>the device may now hold a partly cleared configuration: run the reset again</source>
        <translation>das Gerät enthält jetzt möglicherweise eine teilweise gelöschte Konfiguration: führen Sie das Zurücksetzen erneut aus</translation>
    </message>
    <message>
        <source>the device&apos;s stored configuration was not changed</source>
        <translation>die gespeicherte Konfiguration des Geräts wurde nicht geändert</translation>
    </message>
    <message>
        <source>the port %1 closed during %2; %3</source>
        <translation>die Schnittstelle %1 wurde beim Schritt „%2“ geschlossen; %3</translation>
    </message>
    <message>
        <source>Timeout: no answer from %1 within %2 ms while %3; %4</source>
        <translation>Zeitüberschreitung: keine Antwort von %1 innerhalb von %2 ms beim Schritt „%3“; %4</translation>
    </message>
    <message>
        <source>CANopen Node ID can&apos;t more then 127 !</source>
        <translation>Die CANopen-Node-ID darf nicht größer als 127 sein!</translation>
    </message>
    <message>
        <source>CAN Node ID does not set!</source>
        <translation>Die CAN-Node-ID ist nicht gesetzt!</translation>
    </message>
    <message>
        <source>CAN Baudrate does not set!</source>
        <translation>Die CAN-Baudrate ist nicht gesetzt!</translation>
    </message>
    <message>
        <source>CANopen Node ID can&apos;t be negative !</source>
        <translation>Die CANopen-Node-ID darf nicht negativ sein!</translation>
    </message>
    <message>
        <source>Connect cancelled</source>
        <translation>Verbindungsaufbau abgebrochen</translation>
    </message>
    <message>
        <source>NMT</source>
        <translation>NMT</translation>
    </message>
    <message>
        <source>reserved</source>
        <translation>reserviert</translation>
    </message>
    <message>
        <source>reserved (time stamp and emergency messages)</source>
        <translation>reserviert (Zeitstempel und Emergency-Nachrichten)</translation>
    </message>
    <message>
        <source>SDO (server to client)</source>
        <translation>SDO (Server an Client)</translation>
    </message>
    <message>
        <source>SDO (client to server)</source>
        <translation>SDO (Client an Server)</translation>
    </message>
    <message>
        <source>NMT error control (heartbeat and node guarding)</source>
        <translation>NMT-Fehlerüberwachung (Heartbeat und Node-Guarding)</translation>
    </message>
    <message>
        <source>reserved (LSS)</source>
        <translation>reserviert (LSS)</translation>
    </message>
    <message>
        <source>%1 to %2 is %3 in CANopen; choose another (PDOs commonly use 0x181 to 0x57F)</source>
        <translation>%1 bis %2 ist in CANopen %3; wählen Sie eine andere (PDOs nutzen meist 0x181 bis 0x57F)</translation>
    </message>
    <message>
        <source>%1 is %2 in CANopen; choose another (PDOs commonly use 0x181 to 0x57F)</source>
        <translation>%1 ist in CANopen %2; wählen Sie eine andere (PDOs nutzen meist 0x181 bis 0x57F)</translation>
    </message>
    <message>
        <source>%1 is beyond 0 to %2 ms</source>
        <translation>%1 liegt außerhalb von 0 bis %2 ms</translation>
    </message>
    <message>
        <source>%1 is beyond 0 to %2 (100 us units)</source>
        <translation>%1 liegt außerhalb von 0 bis %2 (Einheiten von 100 µs)</translation>
    </message>
    <message>
        <source>the configuration uses node guarding, so the node has no heartbeat producer time (1017); choose the heartbeat protocol (&quot;errorControl&quot;: &quot;heartbeat&quot; in a configuration file)</source>
        <translation>die Konfiguration verwendet Node-Guarding, daher hat der Knoten keine Heartbeat-Producer-Zeit (1017); wählen Sie das Heartbeat-Protokoll (&quot;errorControl&quot;: &quot;heartbeat&quot; in einer Konfigurationsdatei)</translation>
    </message>
    <message>
        <source>no transmit PDO of this configuration carries analog inputs</source>
        <translation>kein Sende-PDO dieser Konfiguration überträgt Analogeingänge</translation>
    </message>
    <message>
        <source>the PDO number is 1 to 16</source>
        <translation>die PDO-Nummer ist 1 bis 16</translation>
    </message>
    <message>
        <source>the COB-ID is a number, decimal or hexadecimal with 0x</source>
        <translation>die COB-ID ist eine Zahl, dezimal oder hexadezimal mit 0x</translation>
    </message>
    <message>
        <source>the COB-ID is an 11-bit CAN identifier, 0x1 to 0x7FF</source>
        <translation>die COB-ID ist ein 11-Bit-CAN-Identifier, 0x1 bis 0x7FF</translation>
    </message>
    <message>
        <source>%1 is given a COB-ID twice</source>
        <translation>%1 erhält zweimal eine COB-ID</translation>
    </message>
    <message>
        <source>%1 maps no data in this configuration</source>
        <translation>%1 bildet in dieser Konfiguration keine Daten ab</translation>
    </message>
    <message>
        <source>%1 uses %2 too; every PDO needs an identifier of its own</source>
        <translation>%1 verwendet %2 ebenfalls; jedes PDO braucht einen eigenen Identifier</translation>
    </message>
    <message>
        <source>%1 is %2</source>
        <translation>%1 ist %2</translation>
    </message>
    <message>
        <source>transmit PDO %1</source>
        <translation>Sende-PDO %1</translation>
    </message>
    <message>
        <source>receive PDO %1</source>
        <translation>Empfangs-PDO %1</translation>
    </message>
    <message>
        <source>SYNC (1005)</source>
        <translation>SYNC (1005)</translation>
    </message>
    <message>
        <source>the node&apos;s emergency message (1014)</source>
        <translation>die Emergency-Nachricht des Knotens (1014)</translation>
    </message>
    <message>
        <source>transmit PDO %1 in the node&apos;s pre-defined connection set</source>
        <translation>Sende-PDO %1 im Pre-defined Connection Set des Knotens</translation>
    </message>
    <message>
        <source>receive PDO %1 in the node&apos;s pre-defined connection set</source>
        <translation>Empfangs-PDO %1 im Pre-defined Connection Set des Knotens</translation>
    </message>
</context>
<context>
    <name>ntb::ui</name>
    <message>
        <source>EDS file not written</source>
        <translation>EDS-Datei nicht geschrieben</translation>
    </message>
    <message>
        <source>The configuration has been downloaded. Choose another folder and press Finish to write the EDS file; nothing is downloaded again.</source>
        <translation>Die Konfiguration wurde heruntergeladen. Wählen Sie einen anderen Ordner und drücken Sie „Fertigstellen“, um die EDS-Datei zu schreiben; es wird nichts erneut heruntergeladen.</translation>
    </message>
    <message>
        <source>Off-line parameters do not save, are you sure to exit?</source>
        <translation>Die Offline-Parameter werden nicht gespeichert. Wirklich beenden?</translation>
    </message>
    <message>
        <source>Warn</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>&amp;Input TimeOut Value (1 to 32767 ms)</source>
        <translation>&amp;Timeout-Wert eingeben (1 bis 32767 ms)</translation>
    </message>
    <message>
        <source>The time-out can be 1 to 32767 ms. The old value is kept.</source>
        <translation>Der Timeout kann 1 bis 32767 ms betragen. Der bisherige Wert bleibt erhalten.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Exit Query</source>
        <translation>Beenden bestätigen</translation>
    </message>
    <message>
        <source>Are you sure to exit this program?</source>
        <translation>Möchten Sie das Programm wirklich beenden?</translation>
    </message>
    <message>
        <source>This module is not supported!</source>
        <translation>Dieses Modul wird nicht unterstützt!</translation>
    </message>
    <message>
        <source>Connect to T-4000 first</source>
        <translation>Zuerst mit dem T-4000 verbinden</translation>
    </message>
    <message>
        <source>Setting Ok</source>
        <translation>Einstellung OK</translation>
    </message>
    <message>
        <source>Another port is chosen: connect again</source>
        <translation>Ein anderer Anschluss ist gewählt: erneut verbinden</translation>
    </message>
    <message>
        <source>There is no configuration to save. Connect to a device or save an off-line setting first.</source>
        <translation>Es gibt keine Konfiguration zum Speichern. Verbinden Sie zuerst ein Gerät oder speichern Sie eine Offline-Einstellung.</translation>
    </message>
    <message>
        <source>Closing when the running device operation has ended...</source>
        <translation>Das Programm wird beendet, sobald der laufende Gerätevorgang abgeschlossen ist...</translation>
    </message>
    <message>
        <source>Cancelling the connect...</source>
        <translation>Der Verbindungsaufbau wird abgebrochen...</translation>
    </message>
</context>
<context>
    <name>ntb::ui::AboutWindow</name>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ntb::ui::CommunicationPanel</name>
    <message>
        <source>Communication</source>
        <translation>Kommunikation</translation>
    </message>
    <message>
        <source>Choose a serial port or type the path of one</source>
        <translation>Wählen Sie eine serielle Schnittstelle oder geben Sie ihren Pfad ein</translation>
    </message>
    <message>
        <source>P&amp;ort:</source>
        <translation>An&amp;schluss:</translation>
    </message>
    <message>
        <source>&amp;Rescan</source>
        <translation>Su&amp;chen</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>S&amp;tatus:</source>
        <translation>S&amp;tatus:</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Build &amp;EDS File</source>
        <translation>&amp;EDS-Datei erstellen</translation>
    </message>
    <message>
        <source>E&amp;xit Program</source>
        <translation>Programm &amp;beenden</translation>
    </message>
    <message>
        <source>Look for serial ports again, e.g. after plugging in a USB adapter</source>
        <translation>Erneut nach seriellen Schnittstellen suchen, z. B. nach dem Einstecken eines USB-Adapters</translation>
    </message>
    <message>
        <source>Open the chosen port and read the device: node ID, baud rate, firmware, the modules in its slots and its stored configuration</source>
        <translation>Die gewählte Schnittstelle öffnen und das Gerät lesen: Node-ID, Baudrate, Firmware, die Module in den Steckplätzen und die gespeicherte Konfiguration</translation>
    </message>
    <message>
        <source>Open the wizard for the CANopen communication choices; its Finish downloads the configuration (on-line) and writes the EDS file</source>
        <translation>Den Assistenten für die CANopen-Kommunikation öffnen; „Fertigstellen“ lädt die Konfiguration herunter (online) und schreibt die EDS-Datei</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop connecting and close the port (Escape); the window stays as it was</source>
        <translation>Den Verbindungsaufbau abbrechen und den Anschluss schließen (Esc); das Fenster bleibt, wie es war</translation>
    </message>
</context>
<context>
    <name>ntb::ui::CompareDialog</name>
    <message>
        <source>Compare Device with File</source>
        <translation>Gerät mit Datei vergleichen</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>Stelle</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>Unterschied</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Unterschiede</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>ntb::ui::ConsoleView</name>
    <message>
        <source>Console</source>
        <translation>Konsole</translation>
    </message>
    <message>
        <source>Console &amp;exchanges of this session (sent -&gt;, received &lt;-, ms since the port opened):</source>
        <translation>&amp;Konsolenverkehr dieser Sitzung (gesendet -&gt;, empfangen &lt;-, ms seit dem Öffnen des Anschlusses):</translation>
    </message>
    <message>
        <source>&amp;Save...</source>
        <translation>&amp;Speichern...</translation>
    </message>
    <message>
        <source>Writes these lines to a text file, e.g. for a support request</source>
        <translation>Schreibt diese Zeilen in eine Textdatei, z. B. für eine Supportanfrage</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Save Console</source>
        <translation>Konsole speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Textdateien (*.txt);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>ntb::ui::DcfBootPanel</name>
    <message>
        <source>Boot-up parameters of the DCF file</source>
        <translation>Boot-up-Parameter der DCF-Datei</translation>
    </message>
    <message>
        <source>Producer hea&amp;rtbeat time (ms):</source>
        <translation>Producer-Heartbeat-Zei&amp;t (ms):</translation>
    </message>
    <message>
        <source>E&amp;vent timer of the analog transmit PDOs (ms):</source>
        <translation>E&amp;vent-Timer der analogen Sende-PDOs (ms):</translation>
    </message>
    <message>
        <source>Inhibit time of the &amp;analog transmit PDOs (×100 µs):</source>
        <translation>Sperrzeit der &amp;analogen Sende-PDOs (×100 µs):</translation>
    </message>
    <message>
        <source>Heartbeat producer time (1017) the master sets at boot, with the Heartbeat Protocol: 0 to %1 ms; empty: the device&apos;s default</source>
        <translation>Heartbeat-Producer-Zeit (1017), die der Master beim Hochlauf setzt, mit dem Heartbeat-Protokoll: 0 bis %1 ms; leer: die Voreinstellung des Geräts</translation>
    </message>
    <message>
        <source>Event timer (18xx sub 5) of the transmit PDOs with analog inputs: 0 to %1 ms; empty: the device&apos;s default</source>
        <translation>Event-Timer (18xx Sub 5) der Sende-PDOs mit Analogeingängen: 0 bis %1 ms; leer: die Voreinstellung des Geräts</translation>
    </message>
    <message>
        <source>Inhibit time (18xx sub 3) of the transmit PDOs with analog inputs: 0 to %1 in units of 100 µs; empty: the device&apos;s default</source>
        <translation>Sperrzeit (18xx Sub 3) der Sende-PDOs mit Analogeingängen: 0 bis %1 in Einheiten von 100 µs; leer: die Voreinstellung des Geräts</translation>
    </message>
    <message>
        <source>What the master writes to the node when it starts the network. An empty field leaves the value as the file has it.</source>
        <translation>Was der Master beim Start des Netzes in den Knoten schreibt. Ein leeres Feld lässt den Wert, wie die Datei ihn hat.</translation>
    </message>
    <message>
        <source>New CO&amp;B-IDs of the PDOs:</source>
        <translation>&amp;Neue COB-IDs der PDOs:</translation>
    </message>
    <message>
        <source>PDO</source>
        <translation>PDO</translation>
    </message>
    <message>
        <source>COB-ID in the file</source>
        <translation>COB-ID in der Datei</translation>
    </message>
    <message>
        <source>New COB-ID</source>
        <translation>Neue COB-ID</translation>
    </message>
    <message>
        <source>The COB-ID the master gives the PDO at boot: an 11-bit identifier, decimal or hexadecimal with 0x (PDOs commonly use 0x181 to 0x57F); empty: as the file has it</source>
        <translation>Die COB-ID, die der Master dem PDO beim Hochlauf gibt: ein 11-Bit-Identifier, dezimal oder hexadezimal mit 0x (PDOs nutzen meist 0x181 bis 0x57F); leer: wie in der Datei</translation>
    </message>
    <message>
        <source>Transmit PDO %1</source>
        <translation>Sende-PDO %1</translation>
    </message>
    <message>
        <source>Receive PDO %1</source>
        <translation>Empfangs-PDO %1</translation>
    </message>
    <message>
        <source>%1 (disabled)</source>
        <translation>%1 (deaktiviert)</translation>
    </message>
</context>
<context>
    <name>ntb::ui::DeviceFileActions</name>
    <message>
        <source>&amp;Download Configuration File...</source>
        <translation>Konfigurationsdatei ins Gerät &amp;laden...</translation>
    </message>
    <message>
        <source>Store a configuration file in the device on the chosen port, then show the device</source>
        <translation>Eine Konfigurationsdatei im Gerät am gewählten Anschluss speichern und danach das Gerät anzeigen</translation>
    </message>
    <message>
        <source>Download Configuration File</source>
        <translation>Konfigurationsdatei ins Gerät laden</translation>
    </message>
    <message>
        <source>Save De&amp;vice Configuration...</source>
        <translation>&amp;Gerätekonfiguration speichern...</translation>
    </message>
    <message>
        <source>Save the configuration the device on the chosen port holds to a file</source>
        <translation>Die Konfiguration des Geräts am gewählten Anschluss in einer Datei speichern</translation>
    </message>
    <message>
        <source>Save Device Configuration</source>
        <translation>Gerätekonfiguration speichern</translation>
    </message>
    <message>
        <source>Co&amp;mpare Device with File...</source>
        <translation>Gerät mit Datei &amp;vergleichen...</translation>
    </message>
    <message>
        <source>List what differs between the device on the chosen port and a configuration file</source>
        <translation>Auflisten, was sich zwischen dem Gerät am gewählten Anschluss und einer Konfigurationsdatei unterscheidet</translation>
    </message>
    <message>
        <source>Compare Device with File</source>
        <translation>Gerät mit Datei vergleichen</translation>
    </message>
    <message>
        <source>Configuration files (*.json);;All files (*)</source>
        <translation>Konfigurationsdateien (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Download %1 and drop them?</source>
        <translation>%1 ins Gerät laden und die Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>Configuration downloaded: %1</source>
        <translation>Konfiguration ins Gerät geladen: %1</translation>
    </message>
    <message>
        <source>Device configuration saved: %1</source>
        <translation>Gerätekonfiguration gespeichert: %1</translation>
    </message>
</context>
<context>
    <name>ntb::ui::DeviceView</name>
    <message>
        <source>Slot %1</source>
        <translation>Steckplatz %1</translation>
    </message>
</context>
<context>
    <name>ntb::ui::EdsWizard</name>
    <message>
        <source>EDS File Information</source>
        <translation>EDS-Dateiinformation</translation>
    </message>
    <message>
        <source>&amp;Description:</source>
        <translation>&amp;Beschreibung:</translation>
    </message>
    <message>
        <source>Created B&amp;y:</source>
        <translation>&amp;Erstellt von:</translation>
    </message>
    <message>
        <source>SYNC Protocol</source>
        <translation>SYNC-Protokoll</translation>
    </message>
    <message>
        <source>&amp;Synchronous Window Length (1us)</source>
        <translation>&amp;Synchrones Zeitfenster (1us)</translation>
    </message>
    <message>
        <source>Time Protocol</source>
        <translation>TIME-Protokoll</translation>
    </message>
    <message>
        <source>&amp;None (default)</source>
        <translation>&amp;Keines (Standard)</translation>
    </message>
    <message>
        <source>&amp;Time Stamp Protocol</source>
        <translation>&amp;Zeitstempel-Protokoll</translation>
    </message>
    <message>
        <source>Error Control Protocol</source>
        <translation>Error-Control-Protokoll</translation>
    </message>
    <message>
        <source>Node &amp;Guarding Protocol</source>
        <translation>Node-&amp;Guarding-Protokoll</translation>
    </message>
    <message>
        <source>&amp;Heartbeat Protocol</source>
        <translation>&amp;Heartbeat-Protokoll</translation>
    </message>
    <message>
        <source>Parameter Setting</source>
        <translation>Parametereinstellung</translation>
    </message>
    <message>
        <source>G&amp;uard Time (1ms)</source>
        <translation>G&amp;uard Time (1ms)</translation>
    </message>
    <message>
        <source>&amp;Life factor</source>
        <translation>&amp;Life-Time-Faktor</translation>
    </message>
    <message>
        <source>&amp;Consumer Heartbeat Time (1ms)</source>
        <translation>&amp;Consumer-Heartbeat-Zeit (1ms)</translation>
    </message>
    <message>
        <source>EDS File</source>
        <translation>EDS-Datei</translation>
    </message>
    <message>
        <source>Ch&amp;oose...</source>
        <translation>Aus&amp;wählen...</translation>
    </message>
    <message>
        <source>Strict CiA &amp;306</source>
        <translation>Streng nach CiA &amp;306</translation>
    </message>
    <message>
        <source>The flavour generic CANopen libraries and master tools read: no ProductNumber line, object counts in decimal, COB-IDs relative to the node ID, the PDO mapping fixed</source>
        <translation>Die Form, die allgemeine CANopen-Bibliotheken und Master-Werkzeuge lesen: keine ProductNumber-Zeile, Objektanzahlen dezimal, COB-IDs relativ zur Knotennummer, die PDO-Zuordnung fest</translation>
    </message>
    <message>
        <source>Fold&amp;er:</source>
        <translation>&amp;Ordner:</translation>
    </message>
    <message>
        <source>&amp;PDO Information</source>
        <translation>&amp;PDO-Information</translation>
    </message>
    <message>
        <source>Device &amp;Information</source>
        <translation>Geräte&amp;information</translation>
    </message>
    <message>
        <source>Slot &amp;module Information</source>
        <translation>Slot&amp;modul-Information</translation>
    </message>
    <message>
        <source>Bac&amp;k</source>
        <translation>Zu&amp;rück</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Folder for the EDS file</source>
        <translation>Ordner für die EDS-Datei</translation>
    </message>
    <message>
        <source>Choose the folder the EDS file is written to</source>
        <translation>Den Ordner wählen, in den die EDS-Datei geschrieben wird</translation>
    </message>
    <message>
        <source>Replaces the existing file</source>
        <translation>Ersetzt die vorhandene Datei</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Datei:</translation>
    </message>
    <message>
        <source>Close the wizard without downloading or writing anything</source>
        <translation>Den Assistenten schließen, ohne etwas herunterzuladen oder zu schreiben</translation>
    </message>
    <message>
        <source>Download the configuration into the device, then write the EDS file (Ctrl+Enter)</source>
        <translation>Die Konfiguration in das Gerät herunterladen, dann die EDS-Datei schreiben (Strg+Eingabe)</translation>
    </message>
    <message>
        <source>Write the EDS file (Ctrl+Enter)</source>
        <translation>Die EDS-Datei schreiben (Strg+Eingabe)</translation>
    </message>
    <message>
        <source>&amp;Write DCF file</source>
        <translation>DC&amp;F-Datei schreiben</translation>
    </message>
    <message>
        <source>Also write the device configuration file COPn&lt;node&gt;.dcf beside the EDS file</source>
        <translation>Auch die Gerätekonfigurationsdatei COPn&lt;node&gt;.dcf neben der EDS-Datei schreiben</translation>
    </message>
</context>
<context>
    <name>ntb::ui::HardwarePanel</name>
    <message>
        <source>Hardware Information</source>
        <translation>Hardware-Information</translation>
    </message>
    <message>
        <source>Hardware State</source>
        <translation>Hardware-Zustand</translation>
    </message>
    <message>
        <source>CAN Baud rate</source>
        <translation>CAN-Baudrate</translation>
    </message>
    <message>
        <source>Firmware Ver.</source>
        <translation>Firmware-Vers.</translation>
    </message>
    <message>
        <source>NODE ID </source>
        <translation>Node-ID </translation>
    </message>
    <message>
        <source>EEPROM Status</source>
        <translation>EEPROM-Status</translation>
    </message>
    <message>
        <source>&amp;Lock the module setting</source>
        <translation>Moduleinstellung sper&amp;ren</translation>
    </message>
    <message>
        <source>&amp;Unlock</source>
        <translation>&amp;Freigeben</translation>
    </message>
    <message>
        <source>Show this slot&apos;s module and its channel settings; click again to leave the slot</source>
        <translation>Das Modul dieses Steckplatzes und seine Kanaleinstellungen zeigen; erneut klicken, um den Steckplatz zu verlassen</translation>
    </message>
    <message>
        <source>The next download stores the module setting in the device as locked</source>
        <translation>Der nächste Download speichert die Moduleinstellung im Gerät als gesperrt</translation>
    </message>
    <message>
        <source>The next download stores the module setting in the device as unlocked</source>
        <translation>Der nächste Download speichert die Moduleinstellung im Gerät als freigegeben</translation>
    </message>
    <message>
        <source>The configuration file says the module setting is stored locked</source>
        <translation>Die Konfigurationsdatei legt fest, dass die Moduleinstellung gesperrt gespeichert wird</translation>
    </message>
    <message>
        <source>The configuration file says the module setting is stored unlocked</source>
        <translation>Die Konfigurationsdatei legt fest, dass die Moduleinstellung freigegeben gespeichert wird</translation>
    </message>
</context>
<context>
    <name>ntb::ui::HelpWindow</name>
    <message>
        <source>User Guide</source>
        <translation>Benutzerhandbuch</translation>
    </message>
    <message>
        <source>The user guide is written in English.</source>
        <translation>Das Benutzerhandbuch gibt es nur auf Englisch.</translation>
    </message>
</context>
<context>
    <name>ntb::ui::IoMapExport</name>
    <message>
        <source>Export I/O Map</source>
        <translation>E/A-Zuordnung exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;HTML pages (*.html)</source>
        <translation>CSV-Dateien (*.csv);;HTML-Seiten (*.html)</translation>
    </message>
    <message>
        <source>Cannot write the I/O map %1: %2</source>
        <translation>Die E/A-Zuordnung %1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>ntb::ui::MainWindow</name>
    <message>
        <source>&amp;Export I/O Map...</source>
        <translation>E/A-Zuordnung &amp;exportieren...</translation>
    </message>
    <message>
        <source>Write every channel&apos;s object, PDO, COB-ID, byte and bit for a master&apos;s integrator (CSV or HTML)</source>
        <translation>Objekt, PDO, COB-ID, Byte und Bit jedes Kanals für den Integrator eines Masters schreiben (CSV oder HTML)</translation>
    </message>
    <message>
        <source>There is no configuration to map. Connect to a device or open a configuration first.</source>
        <translation>Es gibt keine Konfiguration für eine Zuordnung. Zuerst mit einem Gerät verbinden oder eine Konfiguration öffnen.</translation>
    </message>
    <message>
        <source>I/O map written: %1</source>
        <translation>E/A-Zuordnung geschrieben: %1</translation>
    </message>
    <message>
        <source>CANopen Device Situation</source>
        <translation>CANopen-Gerätezustand</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open Configuration...</source>
        <translation>Konfiguration ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Open Configuration</source>
        <translation>Konfiguration öffnen</translation>
    </message>
    <message>
        <source>Configuration files (*.json);;All files (*)</source>
        <translation>Konfigurationsdateien (*.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Save Configuration</source>
        <translation>Konfiguration speichern</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Parameter</source>
        <translation>&amp;Parameter</translation>
    </message>
    <message>
        <source>&amp;TimeOut</source>
        <translation>&amp;Timeout</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>&amp;Reset EEPROM</source>
        <translation>EEPROM &amp;zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Console</source>
        <translation>&amp;Konsole</translation>
    </message>
    <message>
        <source>The serial exchanges of this session, as sent and received</source>
        <translation>Der serielle Datenverkehr dieser Sitzung, wie gesendet und empfangen</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Über</translation>
    </message>
    <message>
        <source>Configuration opened: %1</source>
        <translation>Konfiguration geöffnet: %1</translation>
    </message>
    <message>
        <source>Configuration saved: %1</source>
        <translation>Konfiguration gespeichert: %1</translation>
    </message>
    <message>
        <source>EDS file written: %1</source>
        <translation>EDS-Datei geschrieben: %1</translation>
    </message>
    <message>
        <source>Choose %1 and drop them?</source>
        <translation>%1 wählen und die Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>Connect again and drop them?</source>
        <translation>Erneut verbinden und die Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>%1[*] — %2</source>
        <translation>%1[*] — %2</translation>
    </message>
    <message>
        <source>%1 node %2 on %3[*]</source>
        <translation>%1 Knoten %2 an %3[*]</translation>
    </message>
    <message>
        <source>General Setting[*]</source>
        <translation>Allgemeine Einstellung[*]</translation>
    </message>
    <message>
        <source>Changes not downloaded</source>
        <translation>Änderungen nicht heruntergeladen</translation>
    </message>
    <message>
        <source>Changes not saved</source>
        <translation>Änderungen nicht gespeichert</translation>
    </message>
    <message>
        <source>The configuration has changes not downloaded into the device.</source>
        <translation>Die Konfiguration hat Änderungen, die nicht in das Gerät heruntergeladen sind.</translation>
    </message>
    <message>
        <source>The configuration has changes not saved.</source>
        <translation>Die Konfiguration hat nicht gespeicherte Änderungen.</translation>
    </message>
    <message>
        <source>The channel panel has choices not Set.</source>
        <translation>Im Kanalbereich sind Auswahlen nicht übernommen.</translation>
    </message>
    <message>
        <source>The channel settings of slot %1 are not Set. Set them before leaving the slot?</source>
        <translation>Die Kanaleinstellungen von Steckplatz %1 sind nicht übernommen. Vor dem Verlassen des Steckplatzes übernehmen?</translation>
    </message>
    <message>
        <source>The channel settings of slot %1 are not Set. Set them before switching the channel mode?</source>
        <translation>Die Kanaleinstellungen von Steckplatz %1 sind nicht übernommen. Vor dem Umschalten des Kanalmodus übernehmen?</translation>
    </message>
    <message>
        <source>Switch to off-line setting and drop them?</source>
        <translation>Zur Offline-Einstellung wechseln und die Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>Switch to on-line setting and drop them?</source>
        <translation>Zur Online-Einstellung wechseln und die Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>Open %1 and drop them?</source>
        <translation>%1 öffnen und die Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>&amp;New Configuration...</source>
        <translation>&amp;Neue Konfiguration...</translation>
    </message>
    <message>
        <source>Build a configuration off-line, without a device</source>
        <translation>Eine Konfiguration offline erstellen, ohne Gerät</translation>
    </message>
    <message>
        <source>&amp;Save Configuration</source>
        <translation>Konfiguration &amp;speichern</translation>
    </message>
    <message>
        <source>Save to the open configuration file; asks for a name when there is none</source>
        <translation>In die geöffnete Konfigurationsdatei speichern; fragt nur nach einem Namen, wenn es keine gibt</translation>
    </message>
    <message>
        <source>Save Configuration &amp;As...</source>
        <translation>Konfiguration speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Start a new configuration and drop them?</source>
        <translation>Eine neue Konfiguration beginnen und die Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>&amp;Recent Configurations</source>
        <translation>&amp;Zuletzt geöffnete Konfigurationen</translation>
    </message>
    <message>
        <source>Hard&amp;ware</source>
        <translation>&amp;Hardware</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Hi&amp;lfe</translation>
    </message>
    <message>
        <source>&amp;User Guide</source>
        <translation>&amp;Benutzerhandbuch</translation>
    </message>
    <message>
        <source>&amp;Keyboard Shortcuts</source>
        <translation>&amp;Tastenkürzel</translation>
    </message>
</context>
<context>
    <name>ntb::ui::MessageBoxes</name>
    <message>
        <source>Check the port&apos;s name, and that its adapter is plugged in.</source>
        <translation>Prüfen Sie den Namen der Schnittstelle und ob ihr Adapter eingesteckt ist.</translation>
    </message>
    <message>
        <source>Check that the device is powered and its cable is in this port, or give it more time (Parameter &gt; TimeOut).</source>
        <translation>Prüfen Sie, ob das Gerät Spannung hat und sein Kabel an dieser Schnittstelle steckt, oder geben Sie ihm mehr Zeit (Parameter &gt; Timeout).</translation>
    </message>
    <message>
        <source>&amp;Set</source>
        <translation>Über&amp;nehmen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>ntb::ui::ModePanel</name>
    <message>
        <source>Setting States</source>
        <translation>Einstellungsmodus</translation>
    </message>
    <message>
        <source>O&amp;n-line Setting</source>
        <translation>&amp;Online-Einstellung</translation>
    </message>
    <message>
        <source>Off-l&amp;ine Setting</source>
        <translation>Offl&amp;ine-Einstellung</translation>
    </message>
</context>
<context>
    <name>ntb::ui::ModuleConfigurationPanel</name>
    <message>
        <source>Module Configuration</source>
        <translation>Modulkonfiguration</translation>
    </message>
    <message>
        <source>Module Information</source>
        <translation>Modulinformation</translation>
    </message>
    <message>
        <source>ModuleType</source>
        <translation>Modultyp</translation>
    </message>
    <message>
        <source>Channel numbers</source>
        <translation>Kanalanzahl</translation>
    </message>
    <message>
        <source>Channel Mode</source>
        <translation>Kanalmodus</translation>
    </message>
    <message>
        <source>&amp;Differential</source>
        <translation>Differen&amp;ziell</translation>
    </message>
    <message>
        <source>Sin&amp;gle-ended</source>
        <translation>&amp;Massebezogen</translation>
    </message>
    <message>
        <source>&amp;Set</source>
        <translation>Über&amp;nehmen</translation>
    </message>
    <message>
        <source>Channels %1/%2</source>
        <translation>Kanäle %1/%2</translation>
    </message>
    <message>
        <source>Keep the channel settings shown for this slot; the next download and EDS file use them</source>
        <translation>Die gezeigten Kanaleinstellungen für diesen Steckplatz übernehmen; der nächste Download und die EDS-Datei verwenden sie</translation>
    </message>
</context>
<context>
    <name>ntb::ui::ModuleViewer</name>
    <message>
        <source>Module Information</source>
        <translation>Modulinformation</translation>
    </message>
</context>
<context>
    <name>ntb::ui::ObjectViewer</name>
    <message>
        <source>Device Object Information</source>
        <translation>Geräteobjektinformation</translation>
    </message>
    <message>
        <source>Setting Result</source>
        <translation>Einstellungsergebnis</translation>
    </message>
</context>
<context>
    <name>ntb::ui::OfflineWindow</name>
    <message>
        <source>&quot;%1&quot; is not a module model. Choose one from the list.</source>
        <translation>„%1“ ist kein Modulmodell. Wählen Sie eines aus der Liste.</translation>
    </message>
    <message>
        <source>Off-line Setting</source>
        <translation>Offline-Einstellung</translation>
    </message>
    <message>
        <source>Slot Number</source>
        <translation>Anzahl Steckplätze</translation>
    </message>
    <message>
        <source>&amp;1  Slot </source>
        <translation>&amp;1  Steckplatz </translation>
    </message>
    <message>
        <source>&amp;2  Slot </source>
        <translation>&amp;2  Steckplätze </translation>
    </message>
    <message>
        <source>&amp;4  Slot </source>
        <translation>&amp;4  Steckplätze </translation>
    </message>
    <message>
        <source>&amp;8  Slot </source>
        <translation>&amp;8  Steckplätze </translation>
    </message>
    <message>
        <source>NTB-3x60 devices have at most four slots</source>
        <translation>NTB-3x60-Geräte haben höchstens vier Steckplätze</translation>
    </message>
    <message>
        <source>Hardware State</source>
        <translation>Hardware-Zustand</translation>
    </message>
    <message>
        <source>&amp;NODE ID </source>
        <translation>&amp;Node-ID </translation>
    </message>
    <message>
        <source>CAN &amp;Baud rate</source>
        <translation>CAN-&amp;Baudrate</translation>
    </message>
    <message>
        <source>Firmware Version </source>
        <translation>Firmware-Version </translation>
    </message>
    <message>
        <source>CANopen Device Situation</source>
        <translation>CANopen-Gerätezustand</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>Modul</translation>
    </message>
    <message>
        <source>App&amp;ly Module</source>
        <translation>Modul übe&amp;rnehmen</translation>
    </message>
    <message>
        <source>&amp;Module:</source>
        <translation>&amp;Modul:</translation>
    </message>
    <message>
        <source>&amp;Save Setting</source>
        <translation>Einstellung &amp;speichern</translation>
    </message>
    <message>
        <source>Choose the module for this slot; it shows the module chosen</source>
        <translation>Das Modul für diesen Steckplatz wählen; die Liste zeigt das gewählte Modul</translation>
    </message>
</context>
<context>
    <name>ntb::ui::PdoViewer</name>
    <message>
        <source>Channels no enabled PDO carries:</source>
        <translation>Kanäle, die kein aktiviertes PDO überträgt:</translation>
    </message>
    <message>
        <source>&amp;Export I/O Map...</source>
        <translation>E/A-Zuordnung &amp;exportieren...</translation>
    </message>
    <message>
        <source>Write every channel&apos;s object, PDO, COB-ID, byte and bit as CSV or as an HTML page</source>
        <translation>Objekt, PDO, COB-ID, Byte und Bit jedes Kanals als CSV oder als HTML-Seite schreiben</translation>
    </message>
    <message>
        <source>PDO NO.</source>
        <translation>PDO-Nr.</translation>
    </message>
    <message>
        <source>COB-ID (Hex)</source>
        <translation>COB-ID (Hex)</translation>
    </message>
    <message>
        <source>Transmission Type</source>
        <translation>Übertragungsart</translation>
    </message>
    <message>
        <source>Inhibit Time</source>
        <translation>Inhibit Time</translation>
    </message>
    <message>
        <source>Event Timer</source>
        <translation>Event Timer</translation>
    </message>
    <message>
        <source>Mapping 0</source>
        <translation>Mapping 0</translation>
    </message>
    <message>
        <source>Mapping 1</source>
        <translation>Mapping 1</translation>
    </message>
    <message>
        <source>Mapping 2</source>
        <translation>Mapping 2</translation>
    </message>
    <message>
        <source>Mapping 3</source>
        <translation>Mapping 3</translation>
    </message>
    <message>
        <source>Mapping 4</source>
        <translation>Mapping 4</translation>
    </message>
    <message>
        <source>Mapping 5</source>
        <translation>Mapping 5</translation>
    </message>
    <message>
        <source>Mapping 6</source>
        <translation>Mapping 6</translation>
    </message>
    <message>
        <source>Mapping 7</source>
        <translation>Mapping 7</translation>
    </message>
    <message>
        <source>PDO Setting Result</source>
        <translation>PDO-Einstellungsergebnis</translation>
    </message>
    <message>
        <source>Setting Result</source>
        <translation>Einstellungsergebnis</translation>
    </message>
    <message>
        <source>Receive PDO</source>
        <translation>Empfangs-PDO</translation>
    </message>
    <message>
        <source>Transmit PDO</source>
        <translation>Sende-PDO</translation>
    </message>
</context>
<context>
    <name>ntb::ui::TimeOutDialog</name>
    <message>
        <source>TimeOut Setting</source>
        <translation>Timeout-Einstellung</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
</TS>
