<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>maro</name>
    <message>
        <source>Please select the network interface used to connect to the access point:</source>
        <translation>Seleziona l&apos;interfaccia di rete da usare per connetterti al punto di accesso:</translation>
    </message>
    <message>
        <source>List of available network interfaces:</source>
        <translation>Interfacce di rete disponibili:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aggiorna</translation>
    </message>
    <message>
        <source>Local IP</source>
        <translation>Indirizzo IP locale</translation>
    </message>
    <message>
        <source>Local Mask</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <source>Add IP</source>
        <translation>Aggiungi IP</translation>
    </message>
    <message>
        <source>Delete IP</source>
        <translation>Rimuovi IP</translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>Abilita DHCP</translation>
    </message>
    <message>
        <source>Access Point IP:</source>
        <translation>Indirizzo IP del punto di accesso:</translation>
    </message>
    <message>
        <source>Connect to AP</source>
        <translation>Connetti al punto di accesso</translation>
    </message>
    <message>
        <source>%1, part %2 of %3</source>
        <translation>%1, parte %2 di %3</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stato</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>Stato: %1</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3.</source>
        <translation>Indirizzo %1/%2 aggiunto a %3.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3; it stays on DHCP.</source>
        <translation>Indirizzo %1/%2 aggiunto a %3, che continua a usare DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3 and put back %4, which the add had removed.</source>
        <translation>Indirizzo %1/%2 aggiunto a %3; ripristinato ciò che l&apos;aggiunta aveva rimosso: %4.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: put back %4 as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>Indirizzo %1/%2 aggiunto a %3, che non usa più DHCP; ciò che l&apos;aggiunta aveva rimosso è stato ripristinato come configurazione statica: %4. Quando hai finito, fai clic su &quot;Abilita DHCP&quot; per riportare %3 a DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, but could not put back %4, which the add had removed: %5</source>
        <translation>Indirizzo %1/%2 aggiunto a %3, ma non è stato possibile ripristinare ciò che l&apos;aggiunta aveva rimosso (%4): %5</translation>
    </message>
    <message>
        <source>Could not add %1/%2 to %3: %4</source>
        <translation>Impossibile aggiungere %1/%2 a %3: %4</translation>
    </message>
    <message>
        <source>Deleted %1 from %2.</source>
        <translation>Indirizzo %1 rimosso da %2.</translation>
    </message>
    <message>
        <source>Deleted %1 from %2, which is on DHCP only again.</source>
        <translation>Indirizzo %1 rimosso da %2, che usa di nuovo solo DHCP.</translation>
    </message>
    <message>
        <source>Could not delete %1 from %2: %3</source>
        <translation>Impossibile rimuovere %1 da %2: %3</translation>
    </message>
    <message>
        <source>Did not delete %1: %2 has only one address, and the last one is never deleted.</source>
        <translation>Indirizzo %1 non rimosso: %2 ha un solo indirizzo, e l&apos;ultimo non viene mai rimosso.</translation>
    </message>
    <message>
        <source>Switched %1 to DHCP.</source>
        <translation>%1 ora usa DHCP.</translation>
    </message>
    <message>
        <source>Could not switch %1 to DHCP: %2</source>
        <translation>Impossibile passare %1 a DHCP: %2</translation>
    </message>
    <message>
        <source>%1 is on DHCP only again: removed %2.</source>
        <translation>%1 usa di nuovo solo DHCP, dopo la rimozione di %2.</translation>
    </message>
    <message>
        <source>Could not return %1 to DHCP only: %2</source>
        <translation>Impossibile riportare %1 al solo DHCP: %2</translation>
    </message>
    <message>
        <source>Removed %2 from %1, but could not return %1 to DHCP only: %3</source>
        <translation>Dopo la rimozione di %2 da %1, impossibile riportare %1 al solo DHCP: %3</translation>
    </message>
    <message>
        <source>Opened %1 in the web browser.</source>
        <translation>Browser Web aperto su %1.</translation>
    </message>
    <message>
        <source>Could not open a web browser for %1.</source>
        <translation>Impossibile aprire un browser Web per %1.</translation>
    </message>
    <message>
        <source>%1 has no address in %2: press Add IP first.</source>
        <translation>%1 non ha indirizzi nella subnet %2: fai prima clic su &quot;Aggiungi IP&quot;.</translation>
    </message>
    <message>
        <source>%1 has no link: check the cable.</source>
        <translation>Nessun collegamento su %1: controlla il cavo di rete.</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2: is the access point on and plugged in?</source>
        <translation>Nessun dispositivo risponde a %1 tramite %2: il punto di accesso è acceso e collegato?</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2, but it answers on %3: select %3 and press Connect to AP again.</source>
        <translation>Nessun dispositivo risponde a %1 tramite %2, ma l&apos;indirizzo risponde tramite %3: seleziona %3 e fai di nuovo clic su &quot;Connetti al punto di accesso&quot;.</translation>
    </message>
    <message>
        <source>Something answers at %1 on %2, but serves no web page: wait for the access point to start up.</source>
        <translation>Un dispositivo risponde a %1 tramite %2, ma non offre pagine Web: attendi che il punto di accesso completi l&apos;avvio.</translation>
    </message>
    <message>
        <source>%1 answers on %2.</source>
        <translation>%1 risponde tramite %2.</translation>
    </message>
    <message>
        <source>Nothing at %1, but a web page at %2, now in Access Point IP: press Connect to AP.</source>
        <translation>Nessun dispositivo a %1, ma c&apos;è una pagina Web a %2, ora in &quot;Indirizzo IP del punto di accesso&quot;: fai clic su &quot;Connetti al punto di accesso&quot;.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers (no web page yet), now in Access Point IP: press Connect to AP.</source>
        <translation>Nessun dispositivo a %1, ma %2 risponde (ancora senza pagina Web), ora in &quot;Indirizzo IP del punto di accesso&quot;: fai clic su &quot;Connetti al punto di accesso&quot;.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in another subnet: press Add IP for %3, then Connect to AP.</source>
        <translation>Nessun dispositivo a %1, ma %2 risponde in un&apos;altra subnet: fai clic su &quot;Aggiungi IP&quot; per %3, poi su &quot;Connetti al punto di accesso&quot;.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in a subnet that %3 already has, so nothing was filled in: unplug or disable %3, then press Connect to AP again.</source>
        <translation>Nessun dispositivo a %1, ma %2 risponde in una subnet già assegnata a %3, quindi non è stato inserito nulla: scollega o disabilita %3, poi fai di nuovo clic su &quot;Connetti al punto di accesso&quot;.</translation>
    </message>
    <message numerus="yes">
        <source>%n more found.</source>
        <translation>
            <numerusform>Trovato %n altro dispositivo.</numerusform>
            <numerusform>Trovati altri %n dispositivi.</numerusform>
        </translation>
    </message>
    <message>
        <source>Refreshed the list of network interfaces.</source>
        <translation>Elenco delle interfacce di rete aggiornato.</translation>
    </message>
    <message>
        <source>A new interface, %1, is there: start the program again to pick it.</source>
        <translation>È presente una nuova interfaccia di rete, %1: riavvia il programma per selezionarla.</translation>
    </message>
    <message>
        <source>New interfaces, %1, are there: start the program again to pick one.</source>
        <translation>Sono presenti nuove interfacce di rete, %1: riavvia il programma per selezionarne una.</translation>
    </message>
    <message>
        <source>There is no network interface to act on.</source>
        <translation>Nessuna interfaccia di rete da configurare.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid IP address.</source>
        <translation>%1: &quot;%2&quot; non è un indirizzo IP valido.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid netmask.</source>
        <translation>%1: &quot;%2&quot; non è una subnet mask valida.</translation>
    </message>
    <message>
        <source>%1: %2 is a loopback address, which no network interface can take.</source>
        <translation>%1: %2 è un indirizzo di loopback, che nessuna interfaccia di rete può ricevere.</translation>
    </message>
    <message>
        <source>netsh gave no reason.</source>
        <translation>netsh non ha indicato alcun motivo.</translation>
    </message>
    <message>
        <source>Unexpected error: %1</source>
        <translation>Errore imprevisto: %1</translation>
    </message>
    <message>
        <source>Adding %1/%2 to %3...</source>
        <translation>Aggiunta di %1/%2 a %3…</translation>
    </message>
    <message>
        <source>Deleting %1 from %2...</source>
        <translation>Rimozione di %1 da %2…</translation>
    </message>
    <message>
        <source>Switching %1 to DHCP...</source>
        <translation>Passaggio di %1 a DHCP…</translation>
    </message>
    <message>
        <source>Refreshing the list of network interfaces...</source>
        <translation>Aggiornamento dell&apos;elenco delle interfacce di rete…</translation>
    </message>
    <message>
        <source>Asking netsh which interfaces use DHCP...</source>
        <translation>Verifica delle interfacce di rete che usano DHCP…</translation>
    </message>
    <message>
        <source>The window closes as soon as netsh has finished...</source>
        <translation>La finestra si chiuderà appena netsh avrà terminato…</translation>
    </message>
    <message>
        <source>no IPv4 address yet</source>
        <translation>ancora nessun indirizzo IPv4</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: its automatic address %4 went and is not put back as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>Indirizzo %1/%2 aggiunto a %3, che non usa più DHCP; ciò che era stato assegnato automaticamente è andato perso e non viene ripristinato come configurazione statica: %4. Quando hai finito, fai clic su &quot;Abilita DHCP&quot; per riportare %3 a DHCP.</translation>
    </message>
</context>
</TS>
