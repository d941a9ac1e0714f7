<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl">
<context>
    <name>maro</name>
    <message>
        <source>Please select the network interface used to connect to the access point:</source>
        <translation>Selecteer de netwerkinterface waarmee je verbinding maakt met het toegangspunt:</translation>
    </message>
    <message>
        <source>List of available network interfaces:</source>
        <translation>Beschikbare netwerkinterfaces:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Vernieuwen</translation>
    </message>
    <message>
        <source>Local IP</source>
        <translation>Lokaal IP-adres</translation>
    </message>
    <message>
        <source>Local Mask</source>
        <translation>Subnetmasker</translation>
    </message>
    <message>
        <source>Add IP</source>
        <translation>IP toevoegen</translation>
    </message>
    <message>
        <source>Delete IP</source>
        <translation>IP verwijderen</translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>DHCP inschakelen</translation>
    </message>
    <message>
        <source>Access Point IP:</source>
        <translation>IP-adres van toegangspunt:</translation>
    </message>
    <message>
        <source>Connect to AP</source>
        <translation>Verbinden met toegangspunt</translation>
    </message>
    <message>
        <source>%1, part %2 of %3</source>
        <translation>%1, deel %2 van %3</translation>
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
        <translation>%1/%2 is toegevoegd aan %3.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3; it stays on DHCP.</source>
        <translation>%1/%2 is toegevoegd aan %3; %3 blijft DHCP gebruiken.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3 and put back %4, which the add had removed.</source>
        <translation>%1/%2 is toegevoegd aan %3. Wat het toevoegen had verwijderd, is hersteld: %4.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: put back %4 as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>%1/%2 is toegevoegd aan %3, waardoor DHCP is uitgeschakeld. Wat het toevoegen had verwijderd, is als vaste instelling hersteld: %4. Klik als je klaar bent op &quot;DHCP inschakelen&quot; om %3 weer DHCP te laten gebruiken.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, but could not put back %4, which the add had removed: %5</source>
        <translation>%1/%2 is toegevoegd aan %3, maar wat het toevoegen had verwijderd (%4), kon niet worden hersteld: %5</translation>
    </message>
    <message>
        <source>Could not add %1/%2 to %3: %4</source>
        <translation>Kan %1/%2 niet toevoegen aan %3: %4</translation>
    </message>
    <message>
        <source>Deleted %1 from %2.</source>
        <translation>%1 is verwijderd van %2.</translation>
    </message>
    <message>
        <source>Deleted %1 from %2, which is on DHCP only again.</source>
        <translation>%1 is verwijderd van %2; %2 gebruikt weer alleen DHCP.</translation>
    </message>
    <message>
        <source>Could not delete %1 from %2: %3</source>
        <translation>Kan %1 niet verwijderen van %2: %3</translation>
    </message>
    <message>
        <source>Did not delete %1: %2 has only one address, and the last one is never deleted.</source>
        <translation>%1 is niet verwijderd: %2 heeft maar één adres, en het laatste adres wordt nooit verwijderd.</translation>
    </message>
    <message>
        <source>Switched %1 to DHCP.</source>
        <translation>%1 gebruikt nu DHCP.</translation>
    </message>
    <message>
        <source>Could not switch %1 to DHCP: %2</source>
        <translation>Kan %1 niet overschakelen op DHCP: %2</translation>
    </message>
    <message>
        <source>%1 is on DHCP only again: removed %2.</source>
        <translation>%1 gebruikt weer alleen DHCP. Verwijderd: %2.</translation>
    </message>
    <message>
        <source>Could not return %1 to DHCP only: %2</source>
        <translation>Kan %1 niet terugzetten op alleen DHCP: %2</translation>
    </message>
    <message>
        <source>Removed %2 from %1, but could not return %1 to DHCP only: %3</source>
        <translation>Verwijderd van %1: %2. Kan %1 echter niet terugzetten op alleen DHCP: %3</translation>
    </message>
    <message>
        <source>Opened %1 in the web browser.</source>
        <translation>%1 is geopend in de webbrowser.</translation>
    </message>
    <message>
        <source>Could not open a web browser for %1.</source>
        <translation>Kan geen webbrowser openen voor %1.</translation>
    </message>
    <message>
        <source>%1 has no address in %2: press Add IP first.</source>
        <translation>%1 heeft geen adres in subnet %2: klik eerst op &quot;IP toevoegen&quot;.</translation>
    </message>
    <message>
        <source>%1 has no link: check the cable.</source>
        <translation>%1 heeft geen verbinding: controleer de netwerkkabel.</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2: is the access point on and plugged in?</source>
        <translation>Geen antwoord van %1 via %2: staat het toegangspunt aan en is het aangesloten?</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2, but it answers on %3: select %3 and press Connect to AP again.</source>
        <translation>Geen antwoord van %1 via %2, maar wel via %3: selecteer %3 en klik opnieuw op &quot;Verbinden met toegangspunt&quot;.</translation>
    </message>
    <message>
        <source>Something answers at %1 on %2, but serves no web page: wait for the access point to start up.</source>
        <translation>%1 reageert via %2, maar biedt geen webpagina: wacht tot het toegangspunt is opgestart.</translation>
    </message>
    <message>
        <source>%1 answers on %2.</source>
        <translation>%1 reageert via %2.</translation>
    </message>
    <message>
        <source>Nothing at %1, but a web page at %2, now in Access Point IP: press Connect to AP.</source>
        <translation>Niets op %1, maar wel een webpagina op %2, nu ingevuld bij &quot;IP-adres van toegangspunt&quot;: klik op &quot;Verbinden met toegangspunt&quot;.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers (no web page yet), now in Access Point IP: press Connect to AP.</source>
        <translation>Niets op %1, maar %2 reageert (nog zonder webpagina), nu ingevuld bij &quot;IP-adres van toegangspunt&quot;: klik op &quot;Verbinden met toegangspunt&quot;.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in another subnet: press Add IP for %3, then Connect to AP.</source>
        <translation>Niets op %1, maar %2 reageert in een ander subnet: klik op &quot;IP toevoegen&quot; voor %3 en daarna op &quot;Verbinden met toegangspunt&quot;.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in a subnet that %3 already has, so nothing was filled in: unplug or disable %3, then press Connect to AP again.</source>
        <translation>Niets op %1, maar %2 reageert in een subnet dat al bij %3 in gebruik is, dus er is niets ingevuld: koppel %3 los of schakel %3 uit, en klik daarna opnieuw op &quot;Verbinden met toegangspunt&quot;.</translation>
    </message>
    <message numerus="yes">
        <source>%n more found.</source>
        <translation>
            <numerusform>Nog %n apparaat gevonden.</numerusform>
            <numerusform>Nog %n apparaten gevonden.</numerusform>
        </translation>
    </message>
    <message>
        <source>Refreshed the list of network interfaces.</source>
        <translation>De lijst met netwerkinterfaces is vernieuwd.</translation>
    </message>
    <message>
        <source>A new interface, %1, is there: start the program again to pick it.</source>
        <translation>Er is een nieuwe netwerkinterface, %1: start het programma opnieuw om deze te selecteren.</translation>
    </message>
    <message>
        <source>New interfaces, %1, are there: start the program again to pick one.</source>
        <translation>Er zijn nieuwe netwerkinterfaces, %1: start het programma opnieuw om er een te selecteren.</translation>
    </message>
    <message>
        <source>There is no network interface to act on.</source>
        <translation>Er is geen netwerkinterface om te configureren.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid IP address.</source>
        <translation>%1: &quot;%2&quot; is geen geldig IP-adres.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid netmask.</source>
        <translation>%1: &quot;%2&quot; is geen geldig subnetmasker.</translation>
    </message>
    <message>
        <source>%1: %2 is a loopback address, which no network interface can take.</source>
        <translation>%1: %2 is een loopbackadres, dat geen enkele netwerkinterface kan krijgen.</translation>
    </message>
    <message>
        <source>netsh gave no reason.</source>
        <translation>netsh heeft geen reden opgegeven.</translation>
    </message>
    <message>
        <source>Unexpected error: %1</source>
        <translation>Onverwachte fout: %1</translation>
    </message>
    <message>
        <source>Adding %1/%2 to %3...</source>
        <translation>Bezig met toevoegen van %1/%2 aan %3…</translation>
    </message>
    <message>
        <source>Deleting %1 from %2...</source>
        <translation>Bezig met verwijderen van %1 van %2…</translation>
    </message>
    <message>
        <source>Switching %1 to DHCP...</source>
        <translation>Bezig met overschakelen van %1 op DHCP…</translation>
    </message>
    <message>
        <source>Refreshing the list of network interfaces...</source>
        <translation>Bezig met vernieuwen van de lijst met netwerkinterfaces…</translation>
    </message>
    <message>
        <source>Asking netsh which interfaces use DHCP...</source>
        <translation>Bezig met nagaan welke netwerkinterfaces DHCP gebruiken…</translation>
    </message>
    <message>
        <source>The window closes as soon as netsh has finished...</source>
        <translation>Het venster wordt gesloten zodra netsh klaar is…</translation>
    </message>
    <message>
        <source>no IPv4 address yet</source>
        <translation>nog geen IPv4-adres</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: its automatic address %4 went and is not put back as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>%1/%2 is toegevoegd aan %3, waardoor DHCP is uitgeschakeld. Wat automatisch was toegewezen, is verdwenen en wordt niet als vaste instelling hersteld: %4. Klik als je klaar bent op &quot;DHCP inschakelen&quot; om %3 weer DHCP te laten gebruiken.</translation>
    </message>
</context>
</TS>
