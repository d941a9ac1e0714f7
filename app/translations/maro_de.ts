<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>maro</name>
    <message>
        <source>Please select the network interface used to connect to the access point:</source>
        <translation>Wählen Sie die Netzwerkschnittstelle für die Verbindung zum Access Point aus:</translation>
    </message>
    <message>
        <source>List of available network interfaces:</source>
        <translation>Verfügbare Netzwerkschnittstellen:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Local IP</source>
        <translation>Lokale IP-Adresse</translation>
    </message>
    <message>
        <source>Local Mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Add IP</source>
        <translation>IP hinzufügen</translation>
    </message>
    <message>
        <source>Delete IP</source>
        <translation>IP entfernen</translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>DHCP aktivieren</translation>
    </message>
    <message>
        <source>Access Point IP:</source>
        <translation>IP-Adresse des Access Points:</translation>
    </message>
    <message>
        <source>Connect to AP</source>
        <translation>Mit AP verbinden</translation>
    </message>
    <message>
        <source>%1, part %2 of %3</source>
        <translation>%1, Teil %2 von %3</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>Status: %1</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3.</source>
        <translation>%1/%2 wurde zu %3 hinzugefügt.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3 and put back %4, which the add had removed.</source>
        <translation>%1/%2 wurde zu %3 hinzugefügt. Beim Hinzufügen entfernt und wiederhergestellt: %4.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: put back %4 as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>%1/%2 wurde zu %3 hinzugefügt, wodurch DHCP deaktiviert wurde. Beim Hinzufügen entfernt und als feste Einstellung wiederhergestellt: %4. Klicken Sie auf „DHCP aktivieren“, wenn Sie fertig sind, um %3 wieder auf DHCP umzustellen.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, but could not put back %4, which the add had removed: %5</source>
        <translation>%1/%2 wurde zu %3 hinzugefügt, aber die Wiederherstellung ist fehlgeschlagen (beim Hinzufügen entfernt: %4): %5</translation>
    </message>
    <message>
        <source>Could not add %1/%2 to %3: %4</source>
        <translation>%1/%2 konnte nicht zu %3 hinzugefügt werden: %4</translation>
    </message>
    <message>
        <source>Deleted %1 from %2.</source>
        <translation>%1 wurde von %2 entfernt.</translation>
    </message>
    <message>
        <source>Could not delete %1 from %2: %3</source>
        <translation>%1 konnte nicht von %2 entfernt werden: %3</translation>
    </message>
    <message>
        <source>Did not delete %1: %2 has only one address, and the last one is never deleted.</source>
        <translation>%1 wurde nicht entfernt: %2 hat nur eine Adresse, und die letzte Adresse wird nie entfernt.</translation>
    </message>
    <message>
        <source>Switched %1 to DHCP.</source>
        <translation>%1 wurde auf DHCP umgestellt.</translation>
    </message>
    <message>
        <source>Could not switch %1 to DHCP: %2</source>
        <translation>%1 konnte nicht auf DHCP umgestellt werden: %2</translation>
    </message>
    <message>
        <source>Opened %1 in the web browser.</source>
        <translation>%1 wurde im Webbrowser geöffnet.</translation>
    </message>
    <message>
        <source>Could not open a web browser for %1.</source>
        <translation>Für %1 konnte kein Webbrowser geöffnet werden.</translation>
    </message>
    <message>
        <source>%1 has no address in %2: press Add IP first.</source>
        <translation>%1 hat keine Adresse im Subnetz %2: Klicken Sie zuerst auf „IP hinzufügen“.</translation>
    </message>
    <message>
        <source>%1 has no link: check the cable.</source>
        <translation>%1 hat keine Verbindung: Überprüfen Sie das Netzwerkkabel.</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2: is the access point on and plugged in?</source>
        <translation>Unter %1 antwortet über %2 kein Gerät: Ist der Access Point eingeschaltet und angeschlossen?</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2, but it answers on %3: select %3 and press Connect to AP again.</source>
        <translation>Unter %1 antwortet über %2 kein Gerät, aber über %3: Wählen Sie %3 aus, und klicken Sie erneut auf „Mit AP verbinden“.</translation>
    </message>
    <message>
        <source>Something answers at %1 on %2, but serves no web page: wait for the access point to start up.</source>
        <translation>Unter %1 antwortet über %2 ein Gerät, aber ohne Webseite: Warten Sie, bis der Access Point gestartet ist.</translation>
    </message>
    <message>
        <source>%1 answers on %2.</source>
        <translation>%1 antwortet über %2.</translation>
    </message>
    <message>
        <source>Nothing at %1, but a web page at %2, now in Access Point IP: press Connect to AP.</source>
        <translation>Kein Gerät unter %1, aber eine Webseite unter %2, jetzt als IP-Adresse des Access Points eingetragen: Klicken Sie auf „Mit AP verbinden“.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers (no web page yet), now in Access Point IP: press Connect to AP.</source>
        <translation>Kein Gerät unter %1, aber %2 antwortet (noch ohne Webseite), jetzt als IP-Adresse des Access Points eingetragen: Klicken Sie auf „Mit AP verbinden“.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in another subnet: press Add IP for %3, then Connect to AP.</source>
        <translation>Kein Gerät unter %1, aber %2 antwortet in einem anderen Subnetz: Klicken Sie für %3 auf „IP hinzufügen“, dann auf „Mit AP verbinden“.</translation>
    </message>
    <message numerus="yes">
        <source>%n more found.</source>
        <translation>
            <numerusform>%n weiteres Gerät gefunden.</numerusform>
            <numerusform>%n weitere Geräte gefunden.</numerusform>
        </translation>
    </message>
    <message>
        <source>Refreshed the list of network interfaces.</source>
        <translation>Die Liste der Netzwerkschnittstellen wurde aktualisiert.</translation>
    </message>
    <message>
        <source>A new interface, %1, is there: start the program again to pick it.</source>
        <translation>Eine neue Netzwerkschnittstelle ist vorhanden, %1: Starten Sie das Programm neu, um sie auszuwählen.</translation>
    </message>
    <message>
        <source>New interfaces, %1, are there: start the program again to pick one.</source>
        <translation>Neue Netzwerkschnittstellen sind vorhanden, %1: Starten Sie das Programm neu, um eine davon auszuwählen.</translation>
    </message>
    <message>
        <source>There is no network interface to act on.</source>
        <translation>Es ist keine Netzwerkschnittstelle vorhanden, die geändert werden kann.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid IP address.</source>
        <translation>%1: „%2“ ist keine gültige IP-Adresse.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid netmask.</source>
        <translation>%1: „%2“ ist keine gültige Subnetzmaske.</translation>
    </message>
    <message>
        <source>netsh gave no reason.</source>
        <translation>netsh hat keinen Grund angegeben.</translation>
    </message>
    <message>
        <source>Unexpected error: %1</source>
        <translation>Unerwarteter Fehler: %1</translation>
    </message>
    <message>
        <source>Adding %1/%2 to %3...</source>
        <translation>%1/%2 wird zu %3 hinzugefügt …</translation>
    </message>
    <message>
        <source>Deleting %1 from %2...</source>
        <translation>%1 wird von %2 entfernt …</translation>
    </message>
    <message>
        <source>Switching %1 to DHCP...</source>
        <translation>%1 wird auf DHCP umgestellt …</translation>
    </message>
    <message>
        <source>Refreshing the list of network interfaces...</source>
        <translation>Die Liste der Netzwerkschnittstellen wird aktualisiert …</translation>
    </message>
    <message>
        <source>Asking netsh which interfaces use DHCP...</source>
        <translation>Es wird ermittelt, welche Netzwerkschnittstellen DHCP verwenden …</translation>
    </message>
    <message>
        <source>The window closes as soon as netsh has finished...</source>
        <translation>Das Fenster wird geschlossen, sobald netsh fertig ist …</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3; it stays on DHCP.</source>
        <translation>%1/%2 wurde zu %3 hinzugefügt; %3 verwendet weiterhin DHCP.</translation>
    </message>
    <message>
        <source>Deleted %1 from %2, which is on DHCP only again.</source>
        <translation>%1 wurde von %2 entfernt; %2 verwendet wieder nur DHCP.</translation>
    </message>
    <message>
        <source>%1 is on DHCP only again: removed %2.</source>
        <translation>%1 verwendet wieder nur DHCP. Entfernt: %2.</translation>
    </message>
    <message>
        <source>Could not return %1 to DHCP only: %2</source>
        <translation>Für %1 konnte nicht wieder nur DHCP eingestellt werden: %2</translation>
    </message>
    <message>
        <source>Removed %2 from %1, but could not return %1 to DHCP only: %3</source>
        <translation>Von %1 entfernt: %2. Für %1 konnte jedoch nicht wieder nur DHCP eingestellt werden: %3</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in a subnet that %3 already has, so nothing was filled in: unplug or disable %3, then press Connect to AP again.</source>
        <translation>Kein Gerät unter %1, aber %2 antwortet in einem Subnetz, das bereits %3 zugeordnet ist; daher wurde nichts eingetragen: Trennen oder deaktivieren Sie %3, und klicken Sie dann erneut auf „Mit AP verbinden“.</translation>
    </message>
    <message>
        <source>%1: %2 is a loopback address, which no network interface can take.</source>
        <translation>%1: %2 ist eine Loopbackadresse, die keine Netzwerkschnittstelle erhalten kann.</translation>
    </message>
    <message>
        <source>no IPv4 address yet</source>
        <translation>noch keine IPv4-Adresse</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: its automatic address %4 went and is not put back as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>%1/%2 wurde zu %3 hinzugefügt, wodurch DHCP deaktiviert wurde. Automatisch zugewiesen, entfallen und nicht als feste Einstellung wiederhergestellt: %4. Klicken Sie auf „DHCP aktivieren“, wenn Sie fertig sind, um %3 wieder auf DHCP umzustellen.</translation>
    </message>
</context>
</TS>
