<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>maro</name>
    <message>
        <source>Please select the network interface used to connect to the access point:</source>
        <translation>Selecione a interface de rede usada para se conectar ao ponto de acesso:</translation>
    </message>
    <message>
        <source>List of available network interfaces:</source>
        <translation>Interfaces de rede disponíveis:</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>Local IP</source>
        <translation>Endereço IP local</translation>
    </message>
    <message>
        <source>Local Mask</source>
        <translation>Máscara de sub-rede</translation>
    </message>
    <message>
        <source>Add IP</source>
        <translation>Adicionar IP</translation>
    </message>
    <message>
        <source>Delete IP</source>
        <translation>Remover IP</translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>Habilitar DHCP</translation>
    </message>
    <message>
        <source>Access Point IP:</source>
        <translation>Endereço IP do ponto de acesso:</translation>
    </message>
    <message>
        <source>Connect to AP</source>
        <translation>Conectar ao ponto de acesso</translation>
    </message>
    <message>
        <source>%1, part %2 of %3</source>
        <translation>%1, parte %2 de %3</translation>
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
        <translation>O endereço %1/%2 foi adicionado a %3.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3; it stays on DHCP.</source>
        <translation>O endereço %1/%2 foi adicionado a %3, que continua usando DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3 and put back %4, which the add had removed.</source>
        <translation>O endereço %1/%2 foi adicionado a %3, e o que a adição havia removido foi restaurado: %4.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: put back %4 as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>O endereço %1/%2 foi adicionado a %3, que deixou de usar DHCP; o que a adição havia removido foi restaurado como configuração estática: %4. Quando terminar, clique em &quot;Habilitar DHCP&quot; para que %3 volte a usar DHCP.</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, but could not put back %4, which the add had removed: %5</source>
        <translation>O endereço %1/%2 foi adicionado a %3, mas não foi possível restaurar o que a adição havia removido (%4): %5</translation>
    </message>
    <message>
        <source>Could not add %1/%2 to %3: %4</source>
        <translation>Não foi possível adicionar %1/%2 a %3: %4</translation>
    </message>
    <message>
        <source>Deleted %1 from %2.</source>
        <translation>O endereço %1 foi removido de %2.</translation>
    </message>
    <message>
        <source>Deleted %1 from %2, which is on DHCP only again.</source>
        <translation>O endereço %1 foi removido de %2, que voltou a usar somente DHCP.</translation>
    </message>
    <message>
        <source>Could not delete %1 from %2: %3</source>
        <translation>Não foi possível remover %1 de %2: %3</translation>
    </message>
    <message>
        <source>Did not delete %1: %2 has only one address, and the last one is never deleted.</source>
        <translation>O endereço %1 não foi removido: %2 tem apenas um endereço, e o último nunca é removido.</translation>
    </message>
    <message>
        <source>Switched %1 to DHCP.</source>
        <translation>%1 agora usa DHCP.</translation>
    </message>
    <message>
        <source>Could not switch %1 to DHCP: %2</source>
        <translation>Não foi possível mudar %1 para DHCP: %2</translation>
    </message>
    <message>
        <source>%1 is on DHCP only again: removed %2.</source>
        <translation>%1 voltou a usar somente DHCP, após a remoção de %2.</translation>
    </message>
    <message>
        <source>Could not return %1 to DHCP only: %2</source>
        <translation>Não foi possível fazer %1 voltar a usar somente DHCP: %2</translation>
    </message>
    <message>
        <source>Removed %2 from %1, but could not return %1 to DHCP only: %3</source>
        <translation>Após a remoção de %2 de %1, não foi possível fazer %1 voltar a usar somente DHCP: %3</translation>
    </message>
    <message>
        <source>Opened %1 in the web browser.</source>
        <translation>O navegador da Web foi aberto em %1.</translation>
    </message>
    <message>
        <source>Could not open a web browser for %1.</source>
        <translation>Não foi possível abrir um navegador da Web para %1.</translation>
    </message>
    <message>
        <source>%1 has no address in %2: press Add IP first.</source>
        <translation>%1 não tem endereço na sub-rede %2: clique primeiro em &quot;Adicionar IP&quot;.</translation>
    </message>
    <message>
        <source>%1 has no link: check the cable.</source>
        <translation>%1 está sem conexão: verifique o cabo de rede.</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2: is the access point on and plugged in?</source>
        <translation>Nenhum dispositivo responde em %1 por meio de %2: o ponto de acesso está ligado e conectado?</translation>
    </message>
    <message>
        <source>Nothing answers at %1 on %2, but it answers on %3: select %3 and press Connect to AP again.</source>
        <translation>Nenhum dispositivo responde em %1 por meio de %2, mas o endereço responde por meio de %3: selecione %3 e clique novamente em &quot;Conectar ao ponto de acesso&quot;.</translation>
    </message>
    <message>
        <source>Something answers at %1 on %2, but serves no web page: wait for the access point to start up.</source>
        <translation>Um dispositivo responde em %1 por meio de %2, mas não oferece nenhuma página da Web: aguarde até que o ponto de acesso termine de iniciar.</translation>
    </message>
    <message>
        <source>%1 answers on %2.</source>
        <translation>%1 responde por meio de %2.</translation>
    </message>
    <message>
        <source>Nothing at %1, but a web page at %2, now in Access Point IP: press Connect to AP.</source>
        <translation>Nenhum dispositivo em %1, mas há uma página da Web em %2, agora em &quot;Endereço IP do ponto de acesso&quot;: clique em &quot;Conectar ao ponto de acesso&quot;.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers (no web page yet), now in Access Point IP: press Connect to AP.</source>
        <translation>Nenhum dispositivo em %1, mas %2 responde (ainda sem página da Web), agora em &quot;Endereço IP do ponto de acesso&quot;: clique em &quot;Conectar ao ponto de acesso&quot;.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in another subnet: press Add IP for %3, then Connect to AP.</source>
        <translation>Nenhum dispositivo em %1, mas %2 responde em outra sub-rede: clique em &quot;Adicionar IP&quot; para %3 e depois em &quot;Conectar ao ponto de acesso&quot;.</translation>
    </message>
    <message>
        <source>Nothing at %1, but %2 answers in a subnet that %3 already has, so nothing was filled in: unplug or disable %3, then press Connect to AP again.</source>
        <translation>Nenhum dispositivo em %1, mas %2 responde em uma sub-rede já atribuída a %3, por isso nada foi preenchido: desconecte ou desabilite %3 e clique novamente em &quot;Conectar ao ponto de acesso&quot;.</translation>
    </message>
    <message numerus="yes">
        <source>%n more found.</source>
        <translation>
            <numerusform>Mais %n dispositivo encontrado.</numerusform>
            <numerusform>Mais %n dispositivos encontrados.</numerusform>
        </translation>
    </message>
    <message>
        <source>Refreshed the list of network interfaces.</source>
        <translation>A lista de interfaces de rede foi atualizada.</translation>
    </message>
    <message>
        <source>A new interface, %1, is there: start the program again to pick it.</source>
        <translation>Há uma nova interface de rede, %1: reinicie o programa para selecioná-la.</translation>
    </message>
    <message>
        <source>New interfaces, %1, are there: start the program again to pick one.</source>
        <translation>Há novas interfaces de rede, %1: reinicie o programa para selecionar uma delas.</translation>
    </message>
    <message>
        <source>There is no network interface to act on.</source>
        <translation>Não há nenhuma interface de rede para configurar.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid IP address.</source>
        <translation>%1: &quot;%2&quot; não é um endereço IP válido.</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a valid netmask.</source>
        <translation>%1: &quot;%2&quot; não é uma máscara de sub-rede válida.</translation>
    </message>
    <message>
        <source>%1: %2 is a loopback address, which no network interface can take.</source>
        <translation>%1: %2 é um endereço de loopback, que nenhuma interface de rede pode receber.</translation>
    </message>
    <message>
        <source>netsh gave no reason.</source>
        <translation>O netsh não informou nenhum motivo.</translation>
    </message>
    <message>
        <source>Unexpected error: %1</source>
        <translation>Erro inesperado: %1</translation>
    </message>
    <message>
        <source>Adding %1/%2 to %3...</source>
        <translation>Adicionando %1/%2 a %3…</translation>
    </message>
    <message>
        <source>Deleting %1 from %2...</source>
        <translation>Removendo %1 de %2…</translation>
    </message>
    <message>
        <source>Switching %1 to DHCP...</source>
        <translation>Mudando %1 para DHCP…</translation>
    </message>
    <message>
        <source>Refreshing the list of network interfaces...</source>
        <translation>Atualizando a lista de interfaces de rede…</translation>
    </message>
    <message>
        <source>Asking netsh which interfaces use DHCP...</source>
        <translation>Verificando quais interfaces de rede usam DHCP…</translation>
    </message>
    <message>
        <source>The window closes as soon as netsh has finished...</source>
        <translation>A janela será fechada assim que o netsh terminar…</translation>
    </message>
    <message>
        <source>no IPv4 address yet</source>
        <translation>ainda sem endereço IPv4</translation>
    </message>
    <message>
        <source>Added %1/%2 to %3, which left DHCP: its automatic address %4 went and is not put back as static. Set DHCP returns %3 to DHCP when you are done.</source>
        <translation>O endereço %1/%2 foi adicionado a %3, que deixou de usar DHCP; o que havia sido atribuído automaticamente foi perdido e não é restaurado como configuração estática: %4. Quando terminar, clique em &quot;Habilitar DHCP&quot; para que %3 volte a usar DHCP.</translation>
    </message>
</context>
</TS>
