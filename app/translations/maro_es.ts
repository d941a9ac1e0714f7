<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>maro</name>
    <message>
        <source>Please select the network interface used to connect to the access point:</source>
        <translation>Selecciona la interfaz de red que se usará para conectarte al punto de acceso:</translation>
    </message>
    <message>
        <source>List of available network interfaces:</source>
        <translation>Interfaces de red disponibles:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Local IP</source>
        <translation>Dirección IP local</translation>
    </message>
    <message>
        <source>Local Mask</source>
        <translation>Máscara de subred</translation>
    </message>
    <message>
        <source>Add IP</source>
        <translation>Agregar IP</translation>
    </message>
    <message>
        <source>Delete IP</source>
        <translation>Quitar IP</translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>Habilitar DHCP</translation>
    </message>
    <message>
        <source>Access Point IP:</source>
        <translation>Dirección IP del punto de acceso:</translation>
    </message>
    <message>
        <source>Connect to AP</source>
        <translation>Conectar al punto de acceso</translation>
    </message>
    <message>
        <source>%1, part %2 of %3</source>
        <translation>%1, parte %2 de %3</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>Estado: %1</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3.</source>
        <translation>Se agregó %1/%2 a %3.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3; it stays on DHCP.</source>
        <translation>Se agregó %1/%2 a %3, que sigue usando DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3 and put back %4, which the add had removed.</source>
        <translation>Se agregó %1/%2 a %3 y se restauró lo que la operación había quitado: %4.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: put back %4 as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>Se agregó %1/%2 a %3, que dejó de usar DHCP; lo que la operación había quitado se restauró como configuración estática: %4. Cuando termines, haz clic en «Habilitar DHCP» para que %3 vuelva a usar DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, but could not put back %4, which the add had removed: %5</source>
        <translation>Se agregó %1/%2 a %3, pero no se pudo restaurar lo que la operación había quitado (%4): %5</translation>
    </message>
    <message>
        <source>Could not add %1/%2 to %3: %4</source>
        <translation>No se pudo agregar %1/%2 a %3: %4</translation>
    </message>
    <message>
        <source>Deleted %1 from %2.</source>
        <translation>Se quitó %1 de %2.</translation>
    </message>
    <message>
        <source>Deleted %1 from %2, which is on DHCP only again.</source>
        <translation>Se quitó %1 de %2, que vuelve a usar solo DHCP.</translation>
    </message>
    <message>
        <source>Could not delete %1 from %2: %3</source>
        <translation>No se pudo quitar %1 de %2: %3</translation>
    </message>
    <message>
        <source>Did not delete %1: %2 has only one address, and the last one is never deleted.</source>
        <translation>No se quitó %1: %2 solo tiene una dirección, y la última nunca se quita.</translation>
    </message>
    <message>
        <source>Switched %1 to DHCP.</source>
        <translation>%1 ahora usa DHCP.</translation>
    </message>
    <message>
        <source>Could not switch %1 to DHCP: %2</source>
        <translation>No se pudo cambiar %1 a DHCP: %2</translation>
    </message>
    <message>
        <source>%1 is on DHCP only again: removed %2.</source>
        <translation>%1 vuelve a usar solo DHCP, tras quitar %2.</translation>
    </message>
    <message>
        <source>Could not return %1 to DHCP only: %2</source>
        <translation>No se pudo hacer que %1 vuelva a usar solo DHCP: %2</translation>
    </message>
    <message>
        <source>Removed %2 from %1, but could not return %1 to DHCP only: %3</source>
        <translation>Tras quitar %2 de %1, no se pudo hacer que %1 vuelva a usar solo DHCP: %3</translation>
    </message>
    <message>
        <source>Opened %1 in the web browser.</source>
        <translation>Se abrió %1 en el explorador web.</translation>
    </message>
    <message>
        <source>Could not open a web browser for %1.</source>
        <translation>No se pudo abrir un explorador web para %1.</translation>
    </message>
    <message>
        <source>%1 has no address in %2: press Add IP first.</source>
        <translation>%1 no tiene ninguna dirección en la subred %2: haz clic primero en «Agregar IP».</translation>
    </message>
    <message>
        <source>%1 has no link: check the cable.</source>
        <translation>No hay conexión en %1: revisa el cable de red.</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2: is the access point on and plugged in?</source>
        <translation>Ningún dispositivo responde en %1 a través de %2: ¿el punto de acceso está encendido y conectado?</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2, but it answers on %3: select %3 and press Connect to AP again.</source>
        <translation>Ningún dispositivo responde en %1 a través de %2, pero sí a través de %3: selecciona %3 y vuelve a hacer clic en «Conectar al punto de acceso».</translation>
    </message>
    <message>
        <source>Something answers at %1 on %2, but serves no web page: wait for the access point to start up.</source>
        <translation>Un dispositivo responde en %1 a través de %2, pero no ofrece ninguna página web: espera a que el punto de acceso termine de iniciarse.</translation>
    </message>
    <message>
        <source>%1 answers on %2.</source>
        <translation>%1 responde a través de %2.</translation>
    </message>
    <message>
        <source>Nothing at %1, but a web page at %2, now in Access Point IP: press Connect to AP.</source>
        <translation>Ningún dispositivo en %1, pero hay una página web en %2, que ahora figura en «Dirección IP del punto de acceso»: haz clic en «Conectar al punto de acceso».</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers (no web page yet), now in Access Point IP: press Connect to AP.</source>
        <translation>Ningún dispositivo en %1, pero %2 responde (aún sin página web) y ahora figura en «Dirección IP del punto de acceso»: haz clic en «Conectar al punto de acceso».</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in another subnet: press Add IP for %3, then Connect to AP.</source>
        <translation>Ningún dispositivo en %1, pero %2 responde en otra subred: haz clic en «Agregar IP» para %3 y luego en «Conectar al punto de acceso».</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in a subnet that %3 already has, so nothing was filled in: unplug or disable %3, then press Connect to AP again.</source>
        <translation>Ningún dispositivo en %1, pero %2 responde en una subred que ya está asignada a %3, así que no se rellenó nada: desconecta o deshabilita %3 y vuelve a hacer clic en «Conectar al punto de acceso».</translation>
    </message>
    <message numerus="yes">
        <source>%n more found.</source>
        <translation>
            <numerusform>Se encontró %n dispositivo más.</numerusform>
            <numerusform>Se encontraron %n dispositivos más.</numerusform>
        </translation>
    </message>
    <message>
        <source>Refreshed the list of network interfaces.</source>
        <translation>Se actualizó la lista de interfaces de red.</translation>
    </message>
    <message>
        <source>A new interface, %1, is there: start the program again to pick it.</source>
        <translation>Hay una interfaz de red nueva, %1: reinicia el programa para seleccionarla.</translation>
    </message>
    <message>
        <source>New interfaces, %1, are there: start the program again to pick one.</source>
        <translation>Hay interfaces de red nuevas, %1: reinicia el programa para seleccionar una.</translation>
    </message>
    <message>
        <source>There is no network interface to act on.</source>
        <translation>No hay ninguna interfaz de red que configurar.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid IP address.</source>
        <translation>%1: «%2» no es una dirección IP válida.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid netmask.</source>
        <translation>%1: «%2» no es una máscara de subred válida.</translation>
    </message>
    <message>
        <source>%1: %2 is a loopback address, which no network interface can take.</source>
        <translation>%1: %2 es una dirección de bucle invertido, que ninguna interfaz de red puede tener.</translation>
    </message>
    <message>
        <source>netsh gave no reason.</source>
        <translation>netsh no indicó ningún motivo.</translation>
    </message>
    <message>
        <source>Unexpected error: %1</source>
        <translation>Error inesperado: %1</translation>
    </message>
    <message>
        <source>Adding %1/%2 to %3...</source>
        <translation>Agregando %1/%2 a %3…</translation>
    </message>
    <message>
        <source>Deleting %1 from %2...</source>
        <translation>Quitando %1 de %2…</translation>
    </message>
    <message>
        <source>Switching %1 to DHCP...</source>
        <translation>Cambiando %1 a DHCP…</translation>
    </message>
    <message>
        <source>Refreshing the list of network interfaces...</source>
        <translation>Actualizando la lista de interfaces de red…</translation>
    </message>
    <message>
        <source>Asking netsh which interfaces use DHCP...</source>
        <translation>Comprobando qué interfaces de red usan DHCP…</translation>
    </message>
    <message>
        <source>The window closes as soon as netsh has finished...</source>
        <translation>La ventana se cerrará en cuanto netsh termine…</translation>
    </message>
    <message>
        <source>no IPv4 address yet</source>
        <translation>aún sin dirección IPv4</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: its automatic address %4 went and is not put back as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>Se agregó %1/%2 a %3, que dejó de usar DHCP; lo que se había asignado automáticamente se perdió y no se restaura como configuración estática: %4. Cuando termines, haz clic en «Habilitar DHCP» para que %3 vuelva a usar DHCP.</translation>
    </message>
</context>
</TS>
