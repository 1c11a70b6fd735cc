<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="pt_BR">
<context>
    <name>BatchRun</name>
    <message>
        <source>O relatório %1 não tem o leiaute &quot;%2&quot;. Leiautes: %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A operação foi interrompida sem mensagem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(linha %1 do arquivo de critérios)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nenhuma tela aberta do relatório %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A janela da tela %1 não pôde ser ativada.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O relatório não foi gravado.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CriteriaFile</name>
    <message>
        <source>barra invertida no fim do valor; escreva \\ para uma barra invertida.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;\%1&quot; deve ter %2 dígitos hexadecimais.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sequência &quot;\%1&quot; inválida no valor; escreva \\ para uma barra invertida.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o arquivo de critérios passa de %1 KiB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o texto não está em UTF-8.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>linha malformada, esperado nome=valor: &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>linha malformada, falta o nome do critério antes de &apos;=&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nome de critério inválido: &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível ler o arquivo de critérios &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível gravar o arquivo de critérios &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1… (%2 caracteres)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DbDialect</name>
    <message>
        <source>O banco de dados &quot;%1&quot; não é suportado (use %2).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>Erro inesperado.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EventBinder</name>
    <message>
        <source>Manipulador &apos;%1&apos; não existe (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manipulador &apos;%1&apos; ligado mais de uma vez (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evento &apos;%1&apos; desconhecido.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manipulador &apos;%1&apos; não serve ao evento %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evento &apos;%1.%2&apos; desconhecido.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Host</name>
    <message>
        <source>O arquivo de configuração &quot;%1&quot; é um diretório.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível ler o arquivo de configuração &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O arquivo de configuração &quot;%1&quot; não é um INI válido.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orçamento de Eventos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arquivo de configuração (INI).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abre a tela ao iniciar.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grava a janela principal em PNG e sai.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diretório dos módulos (pode repetir; o padrão é o do programa).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O banco de dados &apos;%1&apos; não existe (driver %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível abrir o banco de dados (driver %1, banco %2): %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível gravar &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LayoutLoader</name>
    <message>
        <source>Leiaute &apos;%1&apos; não encontrado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Descrição de componentes &apos;%1&apos; não encontrada.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Descrição de componentes &apos;%1&apos; inválida: %2 (posição %3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Classe de componente desconhecida &apos;%1&apos; (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Propriedade &apos;%1&apos; de &apos;%2&apos; inválida em &apos;%3&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leiaute &apos;%1&apos; inválido: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Componente herdado &apos;%1&apos; não existe (&apos;%2&apos;).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Campo inválido em &apos;%1&apos; (%2).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LookupDialog</name>
    <message>
        <source>Pesquisar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtrar:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nenhum registro encontrado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marcar todos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desmarcar todos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 selecionado</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 selecionados</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Orçamento de Eventos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Arquivo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Abrir critérios...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Janela</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A&amp;juda</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Sobre...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cascata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Lado a lado</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Fechar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sobre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Orçamento de Eventos&lt;/b&gt;&lt;p&gt;Relatórios do orçamento de eventos.&lt;/p&gt;&lt;p&gt;Qt %1&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abrir critérios</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Critérios (*.txt *.ini *.crit);;Todos os arquivos (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abra a tela do relatório antes de abrir um arquivo de critérios.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Critérios de &apos;%1&apos; carregados.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relatórios</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MissingQtTexts</name>
    <message>
        <source>Pasta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arquivo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unidade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Computador</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Área de trabalho</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lixeira</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arquivo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Atalho</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desconhecido</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ModuleCatalog</name>
    <message>
        <source>falta &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>esperado um objeto JSON.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manifesto de módulo &apos;%1&apos; ignorado: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ModuleLoader</name>
    <message>
        <source>Não foi possível carregar o módulo &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O módulo &apos;%1&apos; não exporta &apos;%2&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PagedRowsModel</name>
    <message>
        <source>Campo &apos;%1&apos; não encontrado na consulta.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PesquisaLista</name>
    <message>
        <source>Lista de pesquisa sem fonte de dados.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 selecionado</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 selecionados</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>e mais %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Escolher a lista (F9)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selecionados:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Pkg_KMB61200</name>
    <message>
        <source>O objeto da aplicação não existe.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportCli</name>
    <message>
        <source>Gera o relatório do código sem abrir a janela (com --criteria e --out).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leiaute do relatório, pela posição na lista (0 = o primeiro) ou pelo nome.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arquivo de critérios (nome=valor por linha).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arquivo a gravar: %1 (o formato pelo final do nome, .raw.csv é o CSV separado por vírgula).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tempo limite em segundos: o relatório é interrompido (status 4), como por SIGINT ou SIGTERM; sem ele, nenhum limite.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Código de relatório inválido em --report: &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informe o arquivo de critérios em --criteria.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informe o arquivo a gravar em --out (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--timeout espera um número inteiro de segundos maior que zero: &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o arquivo de critérios</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o próprio programa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relatório desconhecido: %1. Nenhum módulo em %2 o declara.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A operação foi interrompida sem mensagem.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportDefinition</name>
    <message>
        <source>O arquivo contendo a definição do relatório de código &apos;%1&apos; não foi encontrado no diretório &apos;%2&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>não foi possível ler o arquivo (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JSON inválido na posição %1 (%2): %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: o parâmetro %2 não aparece no SQL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Definição de relatório inválida em &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>chave desconhecida &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>falta a chave &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; não pode ser vazio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; deve ser um número inteiro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>falta a chave &quot;sql&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>as linhas de &quot;sql&quot; devem ser textos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;sql&quot; não pode ser vazio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1.format&quot;: formato desconhecido &quot;%2&quot; (use text, date, datetime, integer, number[:casas ou :mín-máx], mask:MÁSCARA ou regnum:CAMPO ou treecode)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1.width&quot; deve ser um número positivo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1.total&quot;: só colunas integer ou number podem ser somadas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1.%2&quot; não vale para o tipo &quot;%3&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Definição de relatório inválida em &quot;%1&quot;: o código &quot;%2&quot; não é o do relatório &quot;%3&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>As definições &quot;%1&quot; e &quot;%2&quot; têm a mesma ordem (%3).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportExporters</name>
    <message>
        <source>Documento PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV (UTF-8, separado por vírgula)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Planilha CSV (Excel/LibreOffice, separado por ponto e vírgula)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ou %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Planilha do Excel (XLSX)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>não foi possível criar a planilha</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relatório</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Critérios</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gravando a planilha...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportOutput</name>
    <message>
        <source>Relatórios %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível gravar o arquivo &quot;%1&quot;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>é uma pasta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>é um dispositivo, não um arquivo comum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>é um FIFO (pipe nomeado), não um arquivo comum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>é um socket, não um arquivo comum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>não é um arquivo comum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>é %1; escolha outro nome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>é um link para um arquivo que não existe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a pasta não existe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; não é uma pasta</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportPreview</name>
    <message>
        <source>1 linha</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 linhas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 página</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 páginas</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportPreviewDialog</name>
    <message>
        <source>Visualização - %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Primeira</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Primeira página (Ctrl+Home)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anterior</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Página anterior (PgUp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Próxima</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Próxima página (PgDn)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Última</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Última página (Ctrl+End)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Página</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Largura da página</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Página inteira</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom (Ctrl+roda do mouse, Ctrl++ e Ctrl+-)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Localizar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Localizar texto (Ctrl+F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Imprimir...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimir (Ctrl+P)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Salvar como...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Salvar o relatório em um arquivo: %1 (Ctrl+S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Fechar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Parar leitura</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Texto a localizar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ocorrência anterior (Shift+F3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Próxima ocorrência (F3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fechar a busca (Esc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Localizar:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lendo os dados do relatório...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leitura interrompida por um erro: o relatório está incompleto e sem totais.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leitura interrompida pelo usuário: o relatório está incompleto e sem totais.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimindo...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível imprimir o relatório.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lendo os dados: %1, %2 até agora...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 em %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>de …</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>de %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Texto não encontrado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Página %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relatório gravado em &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportQuery</name>
    <message>
        <source>SQL do relatório &quot;%1&quot; inválido (%2): %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O parâmetro %1 do relatório &quot;%2&quot; não foi declarado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível %1 do relatório &quot;%2&quot;: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>preparar a consulta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>executar a consulta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ler as linhas da consulta</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportRender</name>
    <message>
        <source>O relatório &quot;%1&quot; usa %2 %3, que a consulta não retorna.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>os campos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Emitido em %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (continuação)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nenhum registro atende aos critérios informados.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Página %1 de </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportRun</name>
    <message>
        <source>Consultando o banco de dados...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lendo os dados do relatório...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportSql</name>
    <message>
        <source>texto entre aspas sem fechamento</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>comentário /* sem */ de fechamento</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>use parâmetros com nome (:P_NOME) em vez de &quot;?&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macro sem &quot;}&quot; de fechamento</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a macro {IN} espera uma expressão e um parâmetro: {IN COLUNA :P_LISTA}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a expressão da macro {IN} não pode ter parâmetros nem textos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a macro {DATE} espera um parâmetro: {DATE :P_DATA}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macro desconhecida &quot;{%1&quot; (use {IN …} ou {DATE …})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Os relatórios não funcionam com o banco de dados &quot;%1&quot; (use %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O parâmetro %1 do relatório deve receber uma data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O parâmetro %1 do relatório não contém uma lista de códigos válida.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunInterruption</name>
    <message>
        <source>Relatório interrompido: o tempo limite de %1 s (--timeout) se esgotou.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relatório interrompido pelo sinal %1 (%2).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScreenCriteria</name>
    <message>
        <source>Critério &apos;%1&apos; declarado duas vezes no leiaute (&apos;%2&apos;).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Formato de critério &apos;%1&apos; desconhecido em &apos;%2&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O componente &apos;%1&apos; não pode ser um critério.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Botão de lista &apos;%1&apos; sem escolha &apos;%2&apos; do critério &apos;%3&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Critérios do relatório %1, leiaute %2 (%3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gravados em %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Para gerar o relatório sem a janela:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O botão de lista &apos;%1&apos; não tem lista.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O relatório %1 não tem o leiaute %2. Leiautes: %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A janela da tela %1 não está ativa: os critérios não podem ser informados.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>critério desconhecido &quot;%1&quot;. Critérios desta tela: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>chave vazia em &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o critério &quot;%1&quot; já foi informado na linha %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>valor &quot;%1&quot; inválido para &quot;%2&quot;; use %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o valor &quot;%1&quot; de &quot;%2&quot; deve ter só dígitos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a data &quot;%1&quot; de &quot;%2&quot; é anterior a 01/01/1900.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>chaves de &quot;%1&quot; só valem com %1=%2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o critério &quot;%1&quot; não está disponível no leiaute &quot;%2&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O controle &apos;%1&apos; não recebeu o foco.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o campo de &quot;%1&quot; não aceita &quot;%2&quot; (ficaria &quot;%3&quot;).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o campo de &quot;%1&quot; não aceita &quot;%2&quot; (ficaria &quot;%3&quot;); use dd/mm/aaaa.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o botão de lista de &quot;%1&quot; está desabilitado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O botão de lista &apos;%1&apos; não abriu a lista.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScriptedPick</name>
    <message>
        <source>%1: chave &apos;%2&apos; não encontrada.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>arquivo ou pasta inexistente</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>permissão negada</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>operação não permitida</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>uma parte do caminho não é uma pasta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>é uma pasta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nome de arquivo longo demais</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>não há espaço livre no disco</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a cota de disco foi excedida</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o arquivo ficaria grande demais</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o sistema de arquivos é somente leitura</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o arquivo já existe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>arquivos abertos demais</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>erro de leitura ou gravação no dispositivo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>links simbólicos demais no caminho</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dispositivo ou recurso ocupado</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o arquivo está em uso</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>conexão recusada</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o tempo de conexão se esgotou</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>servidor inalcançável</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o disco está cheio ou não aceitou mais dados</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TADOIBQuery</name>
    <message>
        <source>Conjunto de dados sem consulta.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conexão &apos;%1&apos; desconhecida em %2.%3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fonte de dados &apos;%1&apos; não encontrada para %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O módulo de dados da aplicação não foi criado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A consulta %1 não tem instrução SQL.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coluna de paginação inválida &apos;%1&apos; em %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linha sem a chave de paginação &apos;%1&apos; em %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Campo &apos;%1&apos; não encontrado no resultado de %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Campo &apos;%1&apos; não encontrado em %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conjunto de dados &apos;%1&apos; não encontrado para %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TBtnPesquisa</name>
    <message>
        <source>Pesquisar (F2 ou Alt+Seta para baixo no campo)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: componente &apos;%2&apos; não encontrado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; não é um controle.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: &apos;%2&apos; não é uma fonte de dados.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: pesquisa sem fonte de dados.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nenhum registro encontrado.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TDateEditPlus</name>
    <message>
        <source>Calendário</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data inválida.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Escolhe a data de hoje (tecla T)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TForm</name>
    <message>
        <source>Componente &apos;%1&apos; declarado duas vezes.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TMessages</name>
    <message>
        <source>Mensagem &apos;%1&apos; não encontrada na tabela de mensagens.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TNetConnection</name>
    <message>
        <source>Porta inválida para o servidor de aplicação: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Servidor de aplicação não configurado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Servidor de aplicação %1 (%2): %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sem resposta.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>resposta inválida.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conexão com o servidor de aplicação encerrada.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TParams</name>
    <message>
        <source>Parâmetro &apos;%1&apos; não encontrado.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TReportDesignerDialog</name>
    <message>
        <source>Aguarde o fim do relatório em andamento.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>não informado</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Consultando o banco de dados...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>até %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nenhum selecionado</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>erro ao gravar o arquivo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>um arquivo de definição de relatório</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o próprio programa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O relatório %1 não tem a definição de número %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não há conexão com o banco de dados.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A conexão com o banco de dados não está aberta: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O parâmetro %1 do relatório &quot;%2&quot; não recebeu valor; o relatório não foi gerado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A tela do relatório foi fechada: salve a partir dela.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível imprimir o relatório.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Salvar relatório como</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O arquivo &quot;%1&quot; deve terminar em %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a pasta não existe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sem permissão para gravar na pasta</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TdtmDBGeral</name>
    <message>
        <source>erro desconhecido</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o driver %1 não está disponível</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível conectar ao banco de dados %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>o driver %1 não é suportado (use %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erro no banco de dados %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>O banco de dados da aplicação não foi configurado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Consultando o banco de dados...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A consulta ao banco de dados %1 foi cancelada: passou do tempo limite de %2 s (uma tabela pode estar bloqueada por outra sessão).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A conexão com o banco de dados %1 foi perdida e não pôde ser restabelecida: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmDadosGerRel</name>
    <message>
        <source>Salvar o relatório como %1 (Ctrl+S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Salvar critérios...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A tela %1 não tem a ação de %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>salvar como</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Não foi possível gravar o arquivo &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Salvar critérios do relatório %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Critérios de relatório (*.txt);;Todos os arquivos (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Critérios gravados em &apos;%1&apos;.

Para gerar o relatório sem a janela:
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selecione um relatório.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmRelForn</name>
    <message>
        <source>Componente &apos;%1&apos; ausente do leiaute.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WindowWait</name>
    <message>
        <source>Cancelar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelando...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
