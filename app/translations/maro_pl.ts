<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl">
<context>
    <name>maro</name>
    <message>
        <source>Please select the network interface used to connect to the access point:</source>
        <translation>Wybierz interfejs sieciowy używany do połączenia z punktem dostępu:</translation>
    </message>
    <message>
        <source>List of available network interfaces:</source>
        <translation>Dostępne interfejsy sieciowe:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Odśwież</translation>
    </message>
    <message>
        <source>Local IP</source>
        <translation>Lokalny adres IP</translation>
    </message>
    <message>
        <source>Local Mask</source>
        <translation>Maska podsieci</translation>
    </message>
    <message>
        <source>Add IP</source>
        <translation>Dodaj IP</translation>
    </message>
    <message>
        <source>Delete IP</source>
        <translation>Usuń IP</translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>Włącz DHCP</translation>
    </message>
    <message>
        <source>Access Point IP:</source>
        <translation>Adres IP punktu dostępu:</translation>
    </message>
    <message>
        <source>Connect to AP</source>
        <translation>Połącz z punktem dostępu</translation>
    </message>
    <message>
        <source>%1, part %2 of %3</source>
        <translation>%1, część %2 z %3</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>Stan: %1</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3.</source>
        <translation>Dodano %1/%2 do %3.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3; it stays on DHCP.</source>
        <translation>Dodano %1/%2 do %3; %3 nadal używa DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3 and put back %4, which the add had removed.</source>
        <translation>Dodano %1/%2 do %3 i przywrócono to, co zostało usunięte podczas dodawania: %4.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: put back %4 as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>Dodano %1/%2 do %3, przez co wyłączono DHCP; to, co zostało usunięte podczas dodawania, przywrócono jako konfigurację statyczną: %4. Gdy skończysz, kliknij „Włącz DHCP”, aby %3 znów używał DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, but could not put back %4, which the add had removed: %5</source>
        <translation>Dodano %1/%2 do %3, ale nie udało się przywrócić tego, co zostało usunięte podczas dodawania (%4): %5</translation>
    </message>
    <message>
        <source>Could not add %1/%2 to %3: %4</source>
        <translation>Nie udało się dodać %1/%2 do %3: %4</translation>
    </message>
    <message>
        <source>Deleted %1 from %2.</source>
        <translation>Usunięto %1 z %2.</translation>
    </message>
    <message>
        <source>Deleted %1 from %2, which is on DHCP only again.</source>
        <translation>Usunięto %1 z %2; %2 znów używa tylko DHCP.</translation>
    </message>
    <message>
        <source>Could not delete %1 from %2: %3</source>
        <translation>Nie udało się usunąć %1 z %2: %3</translation>
    </message>
    <message>
        <source>Did not delete %1: %2 has only one address, and the last one is never deleted.</source>
        <translation>Nie usunięto %1: %2 ma tylko jeden adres, a ostatni adres nigdy nie jest usuwany.</translation>
    </message>
    <message>
        <source>Switched %1 to DHCP.</source>
        <translation>Przełączono %1 na DHCP.</translation>
    </message>
    <message>
        <source>Could not switch %1 to DHCP: %2</source>
        <translation>Nie udało się przełączyć %1 na DHCP: %2</translation>
    </message>
    <message>
        <source>%1 is on DHCP only again: removed %2.</source>
        <translation>%1 znów używa tylko DHCP; usunięto: %2.</translation>
    </message>
    <message>
        <source>Could not return %1 to DHCP only: %2</source>
        <translation>Nie udało się przywrócić samego DHCP dla %1: %2</translation>
    </message>
    <message>
        <source>Removed %2 from %1, but could not return %1 to DHCP only: %3</source>
        <translation>Usunięto %2 z %1, ale nie udało się przywrócić samego DHCP dla %1: %3</translation>
    </message>
    <message>
        <source>Opened %1 in the web browser.</source>
        <translation>Otwarto %1 w przeglądarce internetowej.</translation>
    </message>
    <message>
        <source>Could not open a web browser for %1.</source>
        <translation>Nie udało się otworzyć przeglądarki internetowej dla %1.</translation>
    </message>
    <message>
        <source>%1 has no address in %2: press Add IP first.</source>
        <translation>%1 nie ma adresu w podsieci %2: najpierw kliknij „Dodaj IP”.</translation>
    </message>
    <message>
        <source>%1 has no link: check the cable.</source>
        <translation>%1 nie ma połączenia: sprawdź kabel sieciowy.</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2: is the access point on and plugged in?</source>
        <translation>Adres %1 nie odpowiada przez %2: czy punkt dostępu jest włączony i podłączony?</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2, but it answers on %3: select %3 and press Connect to AP again.</source>
        <translation>Adres %1 nie odpowiada przez %2, ale odpowiada przez %3: wybierz %3 i ponownie kliknij „Połącz z punktem dostępu”.</translation>
    </message>
    <message>
        <source>Something answers at %1 on %2, but serves no web page: wait for the access point to start up.</source>
        <translation>Pod adresem %1 odpowiada urządzenie (przez %2), ale nie udostępnia strony internetowej: poczekaj, aż punkt dostępu się uruchomi.</translation>
    </message>
    <message>
        <source>%1 answers on %2.</source>
        <translation>%1 odpowiada przez %2.</translation>
    </message>
    <message>
        <source>Nothing at %1, but a web page at %2, now in Access Point IP: press Connect to AP.</source>
        <translation>Brak urządzenia pod adresem %1, ale pod adresem %2 jest strona internetowa; adres wpisano w polu „Adres IP punktu dostępu”: kliknij „Połącz z punktem dostępu”.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers (no web page yet), now in Access Point IP: press Connect to AP.</source>
        <translation>Brak urządzenia pod adresem %1, ale odpowiada %2 (jeszcze bez strony internetowej); adres wpisano w polu „Adres IP punktu dostępu”: kliknij „Połącz z punktem dostępu”.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in another subnet: press Add IP for %3, then Connect to AP.</source>
        <translation>Brak urządzenia pod adresem %1, ale %2 odpowiada w innej podsieci: kliknij „Dodaj IP” dla %3, a następnie „Połącz z punktem dostępu”.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in a subnet that %3 already has, so nothing was filled in: unplug or disable %3, then press Connect to AP again.</source>
        <translation>Brak urządzenia pod adresem %1, ale %2 odpowiada w podsieci przypisanej już do %3, więc niczego nie wpisano: odłącz lub wyłącz %3, a następnie ponownie kliknij „Połącz z punktem dostępu”.</translation>
    </message>
    <message numerus="yes">
        <source>%n more found.</source>
        <translation>
            <numerusform>Znaleziono jeszcze %n urządzenie.</numerusform>
            <numerusform>Znaleziono jeszcze %n urządzenia.</numerusform>
            <numerusform>Znaleziono jeszcze %n urządzeń.</numerusform>
        </translation>
    </message>
    <message>
        <source>Refreshed the list of network interfaces.</source>
        <translation>Odświeżono listę interfejsów sieciowych.</translation>
    </message>
    <message>
        <source>A new interface, %1, is there: start the program again to pick it.</source>
        <translation>Pojawił się nowy interfejs sieciowy, %1: uruchom program ponownie, aby go wybrać.</translation>
    </message>
    <message>
        <source>New interfaces, %1, are there: start the program again to pick one.</source>
        <translation>Pojawiły się nowe interfejsy sieciowe, %1: uruchom program ponownie, aby wybrać jeden z nich.</translation>
    </message>
    <message>
        <source>There is no network interface to act on.</source>
        <translation>Nie ma interfejsu sieciowego do skonfigurowania.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid IP address.</source>
        <translation>%1: „%2” nie jest prawidłowym adresem IP.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid netmask.</source>
        <translation>%1: „%2” nie jest prawidłową maską podsieci.</translation>
    </message>
    <message>
        <source>%1: %2 is a loopback address, which no network interface can take.</source>
        <translation>%1: %2 to adres pętli zwrotnej, którego nie może mieć żaden interfejs sieciowy.</translation>
    </message>
    <message>
        <source>netsh gave no reason.</source>
        <translation>netsh nie podał przyczyny.</translation>
    </message>
    <message>
        <source>Unexpected error: %1</source>
        <translation>Nieoczekiwany błąd: %1</translation>
    </message>
    <message>
        <source>Adding %1/%2 to %3...</source>
        <translation>Dodawanie %1/%2 do %3…</translation>
    </message>
    <message>
        <source>Deleting %1 from %2...</source>
        <translation>Usuwanie %1 z %2…</translation>
    </message>
    <message>
        <source>Switching %1 to DHCP...</source>
        <translation>Przełączanie %1 na DHCP…</translation>
    </message>
    <message>
        <source>Refreshing the list of network interfaces...</source>
        <translation>Odświeżanie listy interfejsów sieciowych…</translation>
    </message>
    <message>
        <source>Asking netsh which interfaces use DHCP...</source>
        <translation>Sprawdzanie, które interfejsy sieciowe używają DHCP…</translation>
    </message>
    <message>
        <source>The window closes as soon as netsh has finished...</source>
        <translation>Okno zostanie zamknięte, gdy tylko netsh zakończy pracę…</translation>
    </message>
    <message>
        <source>no IPv4 address yet</source>
        <translation>jeszcze bez adresu IPv4</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: its automatic address %4 went and is not put back as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>Dodano %1/%2 do %3, przez co wyłączono DHCP; to, co zostało przydzielone automatycznie, zniknęło i nie zostanie przywrócone jako konfiguracja statyczna: %4. Gdy skończysz, kliknij „Włącz DHCP”, aby %3 znów używał DHCP.</translation>
    </message>
</context>
</TS>
