<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>maro</name>
    <message>
        <source>Please select the network interface used to connect to the access point:</source>
        <translation>Sélectionnez l&apos;interface réseau utilisée pour vous connecter au point d&apos;accès&#xa0;:</translation>
    </message>
    <message>
        <source>List of available network interfaces:</source>
        <translation>Interfaces réseau disponibles&#xa0;:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Local IP</source>
        <translation>Adresse IP locale</translation>
    </message>
    <message>
        <source>Local Mask</source>
        <translation>Masque de sous-réseau</translation>
    </message>
    <message>
        <source>Add IP</source>
        <translation>Ajouter l&apos;IP</translation>
    </message>
    <message>
        <source>Delete IP</source>
        <translation>Supprimer l&apos;IP</translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>Activer DHCP</translation>
    </message>
    <message>
        <source>Access Point IP:</source>
        <translation>Adresse IP du point d&apos;accès&#xa0;:</translation>
    </message>
    <message>
        <source>Connect to AP</source>
        <translation>Se connecter au point d&apos;accès</translation>
    </message>
    <message>
        <source>%1, part %2 of %3</source>
        <translation>%1, partie %2 sur %3</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>État&#xa0;: %1</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3.</source>
        <translation>L&apos;adresse %1/%2 a été ajoutée à %3.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3; it stays on DHCP.</source>
        <translation>L&apos;adresse %1/%2 a été ajoutée à %3, qui reste en DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3 and put back %4, which the add had removed.</source>
        <translation>L&apos;adresse %1/%2 a été ajoutée à %3, et ce que l&apos;ajout avait supprimé a été rétabli&#xa0;: %4.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: put back %4 as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>L&apos;adresse %1/%2 a été ajoutée à %3, qui n&apos;utilise plus DHCP&#xa0;; ce que l&apos;ajout avait supprimé a été rétabli en configuration statique&#xa0;: %4. Lorsque vous avez terminé, cliquez sur «&#xa0;Activer DHCP&#xa0;» pour remettre %3 en DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, but could not put back %4, which the add had removed: %5</source>
        <translation>L&apos;adresse %1/%2 a été ajoutée à %3, mais ce que l&apos;ajout avait supprimé n&apos;a pas pu être rétabli (%4)&#xa0;: %5</translation>
    </message>
    <message>
        <source>Could not add %1/%2 to %3: %4</source>
        <translation>Impossible d&apos;ajouter %1/%2 à %3&#xa0;: %4</translation>
    </message>
    <message>
        <source>Deleted %1 from %2.</source>
        <translation>L&apos;adresse %1 a été supprimée de %2.</translation>
    </message>
    <message>
        <source>Deleted %1 from %2, which is on DHCP only again.</source>
        <translation>L&apos;adresse %1 a été supprimée de %2, qui utilise de nouveau DHCP uniquement.</translation>
    </message>
    <message>
        <source>Could not delete %1 from %2: %3</source>
        <translation>Impossible de supprimer %1 de %2&#xa0;: %3</translation>
    </message>
    <message>
        <source>Did not delete %1: %2 has only one address, and the last one is never deleted.</source>
        <translation>L&apos;adresse %1 n&apos;a pas été supprimée&#xa0;: %2 n&apos;a qu&apos;une seule adresse, et la dernière adresse n&apos;est jamais supprimée.</translation>
    </message>
    <message>
        <source>Switched %1 to DHCP.</source>
        <translation>%1 utilise maintenant DHCP.</translation>
    </message>
    <message>
        <source>Could not switch %1 to DHCP: %2</source>
        <translation>Impossible de passer %1 en DHCP&#xa0;: %2</translation>
    </message>
    <message>
        <source>%1 is on DHCP only again: removed %2.</source>
        <translation>%1 utilise de nouveau DHCP uniquement, après suppression de %2.</translation>
    </message>
    <message>
        <source>Could not return %1 to DHCP only: %2</source>
        <translation>Impossible de remettre %1 en DHCP uniquement&#xa0;: %2</translation>
    </message>
    <message>
        <source>Removed %2 from %1, but could not return %1 to DHCP only: %3</source>
        <translation>Après suppression de %2 de %1, impossible de remettre %1 en DHCP uniquement&#xa0;: %3</translation>
    </message>
    <message>
        <source>Opened %1 in the web browser.</source>
        <translation>Le navigateur web a été ouvert sur %1.</translation>
    </message>
    <message>
        <source>Could not open a web browser for %1.</source>
        <translation>Impossible d&apos;ouvrir un navigateur web pour %1.</translation>
    </message>
    <message>
        <source>%1 has no address in %2: press Add IP first.</source>
        <translation>%1 n&apos;a aucune adresse dans le sous-réseau %2&#xa0;: cliquez d&apos;abord sur «&#xa0;Ajouter l&apos;IP&#xa0;».</translation>
    </message>
    <message>
        <source>%1 has no link: check the cable.</source>
        <translation>Aucune liaison sur %1&#xa0;: vérifiez le câble réseau.</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2: is the access point on and plugged in?</source>
        <translation>Rien ne répond à l&apos;adresse %1 via %2&#xa0;: le point d&apos;accès est-il allumé et branché&#xa0;?</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2, but it answers on %3: select %3 and press Connect to AP again.</source>
        <translation>Rien ne répond à l&apos;adresse %1 via %2, mais cette adresse répond via %3&#xa0;: sélectionnez %3 et cliquez à nouveau sur «&#xa0;Se connecter au point d&apos;accès&#xa0;».</translation>
    </message>
    <message>
        <source>Something answers at %1 on %2, but serves no web page: wait for the access point to start up.</source>
        <translation>Un appareil répond à l&apos;adresse %1 via %2, mais sans page web&#xa0;: attendez que le point d&apos;accès ait démarré.</translation>
    </message>
    <message>
        <source>%1 answers on %2.</source>
        <translation>%1 répond via %2.</translation>
    </message>
    <message>
        <source>Nothing at %1, but a web page at %2, now in Access Point IP: press Connect to AP.</source>
        <translation>Rien à l&apos;adresse %1, mais une page web à l&apos;adresse %2, désormais dans «&#xa0;Adresse IP du point d&apos;accès&#xa0;»&#xa0;: cliquez sur «&#xa0;Se connecter au point d&apos;accès&#xa0;».</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers (no web page yet), now in Access Point IP: press Connect to AP.</source>
        <translation>Rien à l&apos;adresse %1, mais %2 répond (pas encore de page web), désormais dans «&#xa0;Adresse IP du point d&apos;accès&#xa0;»&#xa0;: cliquez sur «&#xa0;Se connecter au point d&apos;accès&#xa0;».</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in another subnet: press Add IP for %3, then Connect to AP.</source>
        <translation>Rien à l&apos;adresse %1, mais %2 répond dans un autre sous-réseau&#xa0;: cliquez sur «&#xa0;Ajouter l&apos;IP&#xa0;» pour %3, puis sur «&#xa0;Se connecter au point d&apos;accès&#xa0;».</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in a subnet that %3 already has, so nothing was filled in: unplug or disable %3, then press Connect to AP again.</source>
        <translation>Rien à l&apos;adresse %1, mais %2 répond dans un sous-réseau déjà attribué à %3, rien n&apos;a donc été renseigné&#xa0;: débranchez ou désactivez %3, puis cliquez à nouveau sur «&#xa0;Se connecter au point d&apos;accès&#xa0;».</translation>
    </message>
    <message numerus="yes">
        <source>%n more found.</source>
        <translation>
            <numerusform>%n autre appareil trouvé.</numerusform>
            <numerusform>%n autres appareils trouvés.</numerusform>
        </translation>
    </message>
    <message>
        <source>Refreshed the list of network interfaces.</source>
        <translation>La liste des interfaces réseau a été actualisée.</translation>
    </message>
    <message>
        <source>A new interface, %1, is there: start the program again to pick it.</source>
        <translation>Une nouvelle interface réseau est apparue, %1&#xa0;: redémarrez le programme pour la sélectionner.</translation>
    </message>
    <message>
        <source>New interfaces, %1, are there: start the program again to pick one.</source>
        <translation>De nouvelles interfaces réseau sont apparues, %1&#xa0;: redémarrez le programme pour en sélectionner une.</translation>
    </message>
    <message>
        <source>There is no network interface to act on.</source>
        <translation>Aucune interface réseau à configurer.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid IP address.</source>
        <translation>%1&#xa0;: «&#xa0;%2&#xa0;» n&apos;est pas une adresse IP valide.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid netmask.</source>
        <translation>%1&#xa0;: «&#xa0;%2&#xa0;» n&apos;est pas un masque de sous-réseau valide.</translation>
    </message>
    <message>
        <source>%1: %2 is a loopback address, which no network interface can take.</source>
        <translation>%1&#xa0;: %2 est une adresse de bouclage, qu&apos;aucune interface réseau ne peut recevoir.</translation>
    </message>
    <message>
        <source>netsh gave no reason.</source>
        <translation>netsh n&apos;a donné aucune raison.</translation>
    </message>
    <message>
        <source>Unexpected error: %1</source>
        <translation>Erreur inattendue&#xa0;: %1</translation>
    </message>
    <message>
        <source>Adding %1/%2 to %3...</source>
        <translation>Ajout de %1/%2 à %3…</translation>
    </message>
    <message>
        <source>Deleting %1 from %2...</source>
        <translation>Suppression de %1 de %2…</translation>
    </message>
    <message>
        <source>Switching %1 to DHCP...</source>
        <translation>Passage de %1 en DHCP…</translation>
    </message>
    <message>
        <source>Refreshing the list of network interfaces...</source>
        <translation>Actualisation de la liste des interfaces réseau…</translation>
    </message>
    <message>
        <source>Asking netsh which interfaces use DHCP...</source>
        <translation>Recherche des interfaces réseau qui utilisent DHCP…</translation>
    </message>
    <message>
        <source>The window closes as soon as netsh has finished...</source>
        <translation>La fenêtre se fermera dès que netsh aura terminé…</translation>
    </message>
    <message>
        <source>no IPv4 address yet</source>
        <translation>pas encore d&apos;adresse IPv4</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: its automatic address %4 went and is not put back as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>L&apos;adresse %1/%2 a été ajoutée à %3, qui n&apos;utilise plus DHCP&#xa0;; ce qui avait été attribué automatiquement a disparu et n&apos;est pas rétabli en configuration statique&#xa0;: %4. Lorsque vous avez terminé, cliquez sur «&#xa0;Activer DHCP&#xa0;» pour remettre %3 en DHCP.</translation>
    </message>
</context>
</TS>
