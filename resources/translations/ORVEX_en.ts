<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>AtomicWrite</name>
    <message>
        <source>файл %1 открыт другой программой или защищен от записи</source>
        <translation>the file %1 is open in another program or write-protected</translation>
    </message>
    <message>
        <source>файл %1 не заменен (ошибка Windows %2)</source>
        <translation>the file %1 was not replaced (Windows error %2)</translation>
    </message>
</context>
<context>
    <name>ComplexConfiguration</name>
    <message>
        <source>Конфигурация "%1" не сохранена как текущая: %2. После перезапуска будет выбрана прежняя.</source>
        <translation>The configuration "%1" was not saved as the current one: %2. After a restart the previous one will be chosen.</translation>
    </message>
</context>
<context>
    <name>ComplexModel</name>
    <message>
        <source>Удалённый компьютер &quot;%1&quot; (%2:%3): %4</source>
        <translation>Remote computer &quot;%1&quot; (%2:%3): %4</translation>
    </message>
    <message>
        <source>связь с агентом потеряна</source>
        <translation>connection to the agent lost</translation>
    </message>
    <message>
        <source>Программа на удалённом компьютере &quot;%1&quot; (%2): %3</source>
        <translation>Program on remote computer &quot;%1&quot; (%2): %3</translation>
    </message>
    <message>
        <source>не работает</source>
        <translation>not running</translation>
    </message>
    <message>
        <source>Станция РЛС %1: соединение разорвано</source>
        <translation>Radar station %1: connection broken</translation>
    </message>
    <message>
        <source>Станция РЛС %1 (IC ID %2): сообщает о неисправности %3</source>
        <translation>Radar station %1 (IC ID %2): reports a fault in %3</translation>
    </message>
    <message>
        <source>Соединение ДД не настроено</source>
        <translation>No DD connection is configured</translation>
    </message>
    <message>
        <source>Партнёр ДД &quot;%1&quot; (%2, порт приёма %3)</source>
        <translation>DD partner &quot;%1&quot; (%2, receive port %3)</translation>
    </message>
    <message>
        <source>%1: пакеты принимаются</source>
        <translation>%1: packets are received</translation>
    </message>
    <message>
        <source>%1: пакеты принимаются, но:</source>
        <translation>%1: packets are received, but:</translation>
    </message>
    <message>
        <source>нет пакетов дольше %1 с</source>
        <translation>no packets for more than %1 s</translation>
    </message>
    <message>
        <source>%1: пакетов нет</source>
        <translation>%1: no packets</translation>
    </message>
    <message>
        <source>связь с агентом потеряна: %1</source>
        <translation>connection to the agent lost: %1</translation>
    </message>
</context>
<context>
    <name>ComplexSettingsStore</name>
    <message>
        <source>Протокол ХОР</source>
        <translation>KhOR protocol</translation>
    </message>
    <message>
        <source>Протокол с комплексом 102</source>
        <translation>Protocol with complex 102</translation>
    </message>
    <message>
        <source>файл %1 не читается (%2) и не заменяется без согласия оператора</source>
        <translation>the file %1 cannot be read (%2) and is not replaced without the operator's consent</translation>
    </message>
    <message>
        <source>резервная копия %1 не записана: %2</source>
        <translation>the backup %1 was not written: %2</translation>
    </message>
    <message>
        <source>файл %1 не записан: %2</source>
        <translation>the file %1 was not written: %2</translation>
    </message>
</context>
<context>
    <name>ConnStatOfModule</name>
    <message>
        <source>Подключено</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>Не подключено</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>DdLink</name>
    <message>
        <source>Сцена отвергает данные ДД для объекта &quot;%1&quot; (пакетов подряд: %2): объекта с таким именем в сцене нет, или сцену ведёт другой протокол</source>
        <translation>The scene refuses the DD data for object &quot;%1&quot; (%2 packets in a row): the scene has no object of that name, or another protocol drives the scene</translation>
    </message>
    <message>
        <source>Время модели ДД не идёт вперёд: последний пакет %1 с, достигнуто ранее %2 с</source>
        <translation>The DD model time does not go forward: last packet %1 s, reached before %2 s</translation>
    </message>
</context>
<context>
    <name>DialogSynchroSettings</name>
    <message>
        <source>&lt;b&gt;Выбранный проект:&lt;/b&gt; %1</source>
        <translation>&lt;b&gt;Selected project:&lt;/b&gt; %1</translation>
    </message>
    <message>
        <source>&lt;b&gt;Выбранные проекты:&lt;/b&gt; %1</source>
        <translation>&lt;b&gt;Selected projects:&lt;/b&gt; %1</translation>
    </message>
</context>
<context>
    <name>DialogSynchroSettingsClass</name>
    <message>
        <source>Настройка синхронизации проектов</source>
        <translation>Project synchronisation settings</translation>
    </message>
    <message>
        <source>Синхронизировать все имеющиеся проекты</source>
        <translation>Synchronise all available projects</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Подсчет и сравнение контрольных сумм обеспечивает более надежную проверку целостности переданного файла. &lt;/p&gt;&lt;p&gt;&lt;span style=" color:#ff0000;"&gt;ВНИМАНИЕ! &lt;/span&gt;Проверка занимает большое количество времени&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Computing and comparing checksums checks the integrity of a transferred file more reliably. &lt;/p&gt;&lt;p&gt;&lt;span style=" color:#ff0000;"&gt;WARNING! &lt;/span&gt;The check takes a long time&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Подсчет и сравнение контрольных сумм</source>
        <translation>Compute and compare checksums</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" color:#ff0000;"&gt;ВНИМАНИЕ! &lt;/span&gt;Проверка занимает большое количество времени&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" color:#ff0000;"&gt;WARNING! &lt;/span&gt;The check takes a long time&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Синхронизировать</source>
        <translation>Synchronise</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>IcDescription</name>
    <message>
        <source>Некорректный файл</source>
        <translation>Invalid file</translation>
    </message>
    <message>
        <source>[Нет описания]</source>
        <translation>[No description]</translation>
    </message>
</context>
<context>
    <name>IcDescriptionWarmer</name>
    <message>
        <source>Чтение…</source>
        <translation>Reading…</translation>
    </message>
</context>
<context>
    <name>Info</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>ORVEX</source>
        <translation>ORVEX</translation>
    </message>
    <message>
        <source>Модуль управления комплексом имитации фоно-целевой обстановки</source>
        <translation>Control module of the background-and-target simulation complex</translation>
    </message>
    <message>
        <source>Версия </source>
        <translation>Version </translation>
    </message>
    <message>
        <source>© Разработчики ORVEX. Все права защищены.</source>
        <translation>© The ORVEX developers. All rights reserved.</translation>
    </message>
    <message>
        <source>Программа использует библиотеку Qt 5 (LGPL v3).</source>
        <translation>This program uses the Qt 5 library (LGPL v3).</translation>
    </message>
</context>
<context>
    <name>InitSKwindow</name>
    <message>
        <source>Точка старта</source>
        <translation>Start point</translation>
    </message>
    <message>
        <source>Широта</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <source>град</source>
        <translation>deg</translation>
    </message>
    <message>
        <source>Долгота</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <source>Высота</source>
        <translation>Altitude</translation>
    </message>
    <message>
        <source>м</source>
        <translation>m</translation>
    </message>
    <message>
        <source>Точка прицеливания</source>
        <translation>Aim point</translation>
    </message>
    <message>
        <source>Пеленг</source>
        <translation>Bearing</translation>
    </message>
    <message>
        <source>Использовать</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>Ок</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; не является конечным числом. Значения не изменены.</source>
        <translation>%1: &quot;%2&quot; is not a finite number. The values are unchanged.</translation>
    </message>
    <message>
        <source>Инициализация СК не сохранена: %1. Станции РЛС получают новые значения, но после перезапуска они будут потеряны.</source>
        <translation>The coordinate system was not saved: %1. The radar stations get the new values, but they will be lost at the next restart.</translation>
    </message>
</context>
<context>
    <name>InitialCondWin</name>
    <message>
        <source>Исходные состояния</source>
        <translation>Initial conditions</translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Ок</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Выберите строку</source>
        <translation>Choose a row</translation>
    </message>
    <message>
        <source>Для просмотра необходимо выбрать строку.</source>
        <translation>Choose a row to view.</translation>
    </message>
    <message>
        <source>Удаление ИС</source>
        <translation>Deleting an IC</translation>
    </message>
    <message>
        <source>Для удаления необходимо выбрать строку.</source>
        <translation>Choose a row to delete.</translation>
    </message>
    <message>
        <source>Вы уверены что хотите удалить %1 ИС?</source>
        <translation>Are you sure you want to delete %1 IC(s)?</translation>
    </message>
    <message>
        <source>Ошибка при удалении файла, попробуйте еще раз.</source>
        <translation>The file could not be deleted, please try again.</translation>
    </message>
    <message>
        <source>Файл %1 больше не существует. Список обновлён.</source>
        <translation>The file %1 no longer exists. The list has been refreshed.</translation>
    </message>
    <message>
        <source>Будет удалён файл %1</source>
        <translation>The file %1 will be deleted</translation>
    </message>
</context>
<context>
    <name>Journal</name>
    <message>
        <source>Журнал %1 не записывается: %2. Последние строки хранятся в памяти и будут записаны, когда место освободится.</source>
        <translation>The journal %1 cannot be written: %2. The latest lines are kept in memory and will be written when space is free again.</translation>
    </message>
    <message>
        <source>Журнал %1 снова записывается; потеряно строк: %2.</source>
        <translation>The journal %1 is written again; lines lost: %2.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Журнал</source>
        <translation>Journal</translation>
    </message>
    <message>
        <source>ORVEX</source>
        <translation>ORVEX</translation>
    </message>
    <message>
        <source>Проект</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>ИС</source>
        <translation>IC</translation>
    </message>
    <message>
        <source>ЗАГРУЗКА</source>
        <translation>LOAD</translation>
    </message>
    <message>
        <source>РАБОТА</source>
        <translation>RUN</translation>
    </message>
    <message>
        <source>РЛС</source>
        <translation>RLS</translation>
    </message>
    <message>
        <source>ДД</source>
        <translation>DD</translation>
    </message>
    <message>
        <source>Настройки 3D cцены</source>
        <translation>3D scene settings</translation>
    </message>
    <message>
        <source>Просмотр данных</source>
        <translation>Data view</translation>
    </message>
    <message>
        <source>[ИС]</source>
        <translation>[IC]</translation>
    </message>
    <message>
        <source>ПАУЗА</source>
        <translation>PAUSE</translation>
    </message>
    <message>
        <source>&amp;Управление</source>
        <translation>&amp;Control</translation>
    </message>
    <message>
        <source>&amp;Соединения</source>
        <translation>&amp;Connections</translation>
    </message>
    <message>
        <source>&amp;Инициализация СК</source>
        <translation>Coordinate &amp;system</translation>
    </message>
    <message>
        <source>&amp;ИС</source>
        <translation>&amp;Initial conditions</translation>
    </message>
    <message>
        <source>&amp;Выход</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Выключение комплекса</source>
        <translation>Shut &amp;down the complex</translation>
    </message>
    <message>
        <source>&amp;Настройки</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>&amp;Язык</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>&amp;Русский</source>
        <translation>&amp;Russian</translation>
    </message>
    <message>
        <source>&amp;English</source>
        <translation>&amp;English</translation>
    </message>
    <message>
        <source>&amp;О программе</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>Инструменты</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Просмотр графиков</source>
        <translation>Charts</translation>
    </message>
    <message>
        <source>Просмотр таблиц</source>
        <translation>Tables</translation>
    </message>
    <message>
        <source>Просмотр архивных данных</source>
        <translation>Archive data</translation>
    </message>
    <message>
        <source>Выберите папку проекта</source>
        <translation>Choose the project folder</translation>
    </message>
    <message>
        <source>Отсутствует папка исходных состояний</source>
        <translation>No initial-condition folder</translation>
    </message>
    <message>
        <source>В выбранной папке проекта нет папки %1. Создайте ее и положите туда исходные состояния для загрузки.</source>
        <translation>The chosen project folder has no folder %1. Create it and put the initial conditions to load into it.</translation>
    </message>
    <message>
        <source>[Нет исходных состояний]</source>
        <translation>[No initial conditions]</translation>
    </message>
    <message>
        <source>Длинна строки</source>
        <translation>Path length</translation>
    </message>
    <message>
        <source>Путь к ИС содержит слишком много символов (больше %1).</source>
        <translation>The path to the IC has too many characters (more than %1).</translation>
    </message>
    <message>
        <source>Обнаружены изменения</source>
        <translation>Changes found</translation>
    </message>
    <message>
        <source>Обнаружены изменения данных в проекте %1</source>
        <translation>The data of project %1 have changed</translation>
    </message>
    <message>
        <source>Синхронизировать и продолжить</source>
        <translation>Synchronise and continue</translation>
    </message>
    <message>
        <source>Продолжить без синхронизации</source>
        <translation>Continue without synchronisation</translation>
    </message>
    <message>
        <source>Отменить загрузку</source>
        <translation>Cancel the load</translation>
    </message>
    <message>
        <source>Исходные состояния</source>
        <translation>Initial conditions</translation>
    </message>
    <message>
        <source>Изменение языка</source>
        <translation>Language change</translation>
    </message>
    <message>
        <source>Изменения языка вступят в силу после перезапуска приложения.</source>
        <translation>The language change takes effect after the application is restarted.</translation>
    </message>
    <message>
        <source>Выключение</source>
        <translation>Shutdown</translation>
    </message>
    <message>
        <source>Перед выключением убедитесь, что все модули завершили работу</source>
        <translation>Before shutting down, make sure that every module has finished its work</translation>
    </message>
    <message>
        <source>Архив параметров ДД, записанный ORVEX</source>
        <translation>DD parameter archive recorded by ORVEX</translation>
    </message>
    <message>
        <source>Порт РЛС %1 недоступен: %2. Сервер РЛС слушает порт %3.</source>
        <translation>The RLS port %1 is not available: %2. The RLS server listens at port %3.</translation>
    </message>
    <message>
        <source>Порт РЛС %1 недоступен: %2. Станции РЛС не смогут подключиться.</source>
        <translation>The RLS port %1 is not available: %2. The radar stations cannot connect.</translation>
    </message>
    <message>
        <source>Сервер РЛС</source>
        <translation>RLS server</translation>
    </message>
    <message>
        <source>Язык не сохранён: %1. После перезапуска язык не изменится.</source>
        <translation>The language was not saved: %1. It will not change after a restart.</translation>
    </message>
    <message>
        <source>Файл исходного состояния %1 удалён: выберите другое исходное состояние.</source>
        <translation>The initial condition file %1 was deleted: choose another initial condition.</translation>
    </message>
    <message>
        <source>Загрузка</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Файл исходного состояния %1 не найден: загрузка не начата. Выберите другое исходное состояние.</source>
        <translation>The initial condition file %1 was not found: the load was not started. Choose another initial condition.</translation>
    </message>
    <message>
        <source>Кампания %1 ведёт станцию</source>
        <translation>Campaign %1 drives the station</translation>
    </message>
    <message>
        <source>Кампания %1 ведёт станцию: прогон %2</source>
        <translation>Campaign %1 drives the station: run %2</translation>
    </message>
    <message>
        <source>Обстановка</source>
        <translation>Situation</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>файл %1 не найден</source>
        <translation>file %1 not found</translation>
    </message>
    <message>
        <source>файл %1 не читается: %2</source>
        <translation>file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>файл %1 не записывается: %2</source>
        <translation>file %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>значение %1 не является конечным числом</source>
        <translation>the value %1 is not a finite number</translation>
    </message>
    <message>
        <source>флаг пеленга %1 не 0 и не 1</source>
        <translation>the bearing flag %1 is neither 0 nor 1</translation>
    </message>
</context>
<context>
    <name>ModuleSynchronization</name>
    <message>
        <source>Не удалось создать путь %1. Проверьте доступ к сетевой папке</source>
        <translation>Could not create the path %1. Check access to the network folder</translation>
    </message>
    <message>
        <source>Сетевая папка %1 недоступна. Проверьте, что она подключена</source>
        <translation>The network folder %1 is not reachable. Check that it is connected</translation>
    </message>
    <message>
        <source>Файл %1 не может быть скопирован. %2. Переименуйте его в проекте</source>
        <translation>The file %1 cannot be copied. %2. Rename it in the project</translation>
    </message>
    <message>
        <source>Файлы %1 и %2 различаются только регистром букв: в Windows это один файл. Переименуйте один из них в проекте</source>
        <translation>The files %1 and %2 differ only in letter case: on Windows they are one file. Rename one of them in the project</translation>
    </message>
    <message numerus="yes">
        <source>Других таких файлов: %n (см. журнал)</source>
        <translation><numerusform>One more such file (see the journal)</numerusform><numerusform>%n more such files (see the journal)</numerusform></translation>
    </message>
    <message>
        <source>ошибка копирования: %1</source>
        <translation>copy error: %1</translation>
    </message>
    <message>
        <source>ошибка чтения: %1</source>
        <translation>read error: %1</translation>
    </message>
    <message>
        <source>ошибка записи: %1</source>
        <translation>write error: %1</translation>
    </message>
    <message numerus="yes">
        <source>Не скопировано файлов: %n</source>
        <translation><numerusform>One file not copied</numerusform><numerusform>%n files not copied</numerusform></translation>
    </message>
    <message>
        <source>исходный файл %1 не открывается: %2</source>
        <translation>the source file %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>не создаётся временный файл в папке назначения: %1</source>
        <translation>a temporary file cannot be made in the destination folder: %1</translation>
    </message>
    <message>
        <source>не удалось установить время изменения: %1</source>
        <translation>could not set the modification time: %1</translation>
    </message>
    <message>
        <source>не удалось заменить файл: %1</source>
        <translation>could not replace the file: %1</translation>
    </message>
</context>
<context>
    <name>ModuleWindow</name>
    <message>
        <source>Соединения</source>
        <translation>Connections</translation>
    </message>
    <message>
        <source>Конфигурация:</source>
        <translation>Configuration:</translation>
    </message>
    <message>
        <source>Добавить секцию</source>
        <translation>Add configuration</translation>
    </message>
    <message>
        <source>Удалить секцию</source>
        <translation>Delete configuration</translation>
    </message>
    <message>
        <source>Переподключиться</source>
        <translation>Reconnect</translation>
    </message>
    <message>
        <source>Внешние соединения</source>
        <translation>External connections</translation>
    </message>
    <message>
        <source>Протокол РЛС</source>
        <translation>RLS protocol</translation>
    </message>
    <message>
        <source>Протокол ДД</source>
        <translation>DD protocol</translation>
    </message>
    <message>
        <source>Название сетевой папки: </source>
        <translation>Network folder name: </translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Добавить соединение</source>
        <translation>Add connection</translation>
    </message>
    <message>
        <source>Удалить соединение</source>
        <translation>Delete connection</translation>
    </message>
    <message>
        <source>Перезагрузить компьютер</source>
        <translation>Restart computer</translation>
    </message>
    <message>
        <source>Выключить компьютер</source>
        <translation>Shut down computer</translation>
    </message>
    <message>
        <source>Синхронизировать проекты</source>
        <translation>Synchronise projects</translation>
    </message>
    <message>
        <source>Отменить синхронизацию</source>
        <translation>Cancel synchronisation</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ПК</source>
        <translation>PC</translation>
    </message>
    <message>
        <source>Модуль</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>Данные
 скопированы</source>
        <translation>Data
 copied</translation>
    </message>
    <message>
        <source>Данные
 проверены</source>
        <translation>Data
 verified</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Исполняемый файл</source>
        <translation>Executable</translation>
    </message>
    <message>
        <source>Статус</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Порт 1</source>
        <translation>Port 1</translation>
    </message>
    <message>
        <source>Порт 2</source>
        <translation>Port 2</translation>
    </message>
    <message>
        <source>Частота обмена, мс</source>
        <translation>Exchange interval, ms</translation>
    </message>
    <message>
        <source>Имя управляемого объекта</source>
        <translation>Controlled object name</translation>
    </message>
    <message>
        <source>Не копировались</source>
        <translation>Not copied</translation>
    </message>
    <message>
        <source>Не проверялись</source>
        <translation>Not verified</translation>
    </message>
    <message>
        <source>Введите название конфигурации</source>
        <translation>Enter the configuration name</translation>
    </message>
    <message>
        <source>Название:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Ошибка добавления конфигурации</source>
        <translation>Cannot add the configuration</translation>
    </message>
    <message>
        <source>Название конфигурации [%1] уже используется!</source>
        <translation>The configuration name [%1] is already in use!</translation>
    </message>
    <message>
        <source>Удаление конфигурации</source>
        <translation>Delete configuration</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить конфигурацию "%1"?</source>
        <translation>Are you sure you want to delete the configuration "%1"?</translation>
    </message>
    <message>
        <source>Выберите соединение</source>
        <translation>Select a connection</translation>
    </message>
    <message>
        <source>Для удаления необходимо выбрать соединение.</source>
        <translation>Select a connection to delete.</translation>
    </message>
    <message numerus="yes">
        <source>Вы уверены, что хотите удалить %n внешних соединений?</source>
        <translation>
            <numerusform>Are you sure you want to delete %n external connection?</numerusform>
            <numerusform>Are you sure you want to delete %n external connections?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Вы уверены, что хотите удалить %n РЛС соединений?</source>
        <translation>
            <numerusform>Are you sure you want to delete %n RLS connection?</numerusform>
            <numerusform>Are you sure you want to delete %n RLS connections?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Вы уверены, что хотите удалить %n ДД соединений?</source>
        <translation>
            <numerusform>Are you sure you want to delete %n DD connection?</numerusform>
            <numerusform>Are you sure you want to delete %n DD connections?</numerusform>
        </translation>
    </message>
    <message>
        <source>Удаление соединений</source>
        <translation>Delete connections</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Нельзя удалить активное РЛС соединение</source>
        <translation>An active RLS connection cannot be deleted</translation>
    </message>
    <message>
        <source>Не удалось сохранить название сетевой папки</source>
        <translation>The network folder name could not be saved</translation>
    </message>
    <message>
        <source>Копирование...</source>
        <translation>Copying...</translation>
    </message>
    <message>
        <source>Успешно</source>
        <translation>Succeeded</translation>
    </message>
    <message>
        <source>Идет проверка...</source>
        <translation>Verifying...</translation>
    </message>
    <message>
        <source>Синхронизация</source>
        <translation>Synchronisation</translation>
    </message>
    <message>
        <source>Настройки комплекса</source>
        <translation>Complex settings</translation>
    </message>
    <message>
        <source>Файл ComplexSettings.xml не читается: %1.
Заменить его настройками этого окна? Прежний файл сохранится как ComplexSettings.xml.bak.</source>
        <translation>The file ComplexSettings.xml cannot be read: %1.
Replace it with the settings of this window? The previous file will be kept as ComplexSettings.xml.bak.</translation>
    </message>
    <message>
        <source>Переподключение</source>
        <translation>Reconnect</translation>
    </message>
    <message>
        <source>На удалённых компьютерах работают программы: переподключение остановит их. Продолжить?</source>
        <translation>Programs are running on the remote computers: reconnecting will stop them. Continue?</translation>
    </message>
    <message>
        <source>Смена конфигурации</source>
        <translation>Configuration change</translation>
    </message>
    <message>
        <source>Комплекс загружен или в работе. Смена конфигурации закроет программы на удалённых компьютерах и обмен с ДД, поэтому работа будет остановлена (пауза, затем сброс): потребуется новая загрузка.
Сменить конфигурацию?</source>
        <translation>The complex is loaded or running. Changing the configuration closes the programs on the remote computers and the DD exchange, so the run will be stopped (pause, then reset): a new load will be needed.
Change the configuration?</translation>
    </message>
    <message>
        <source>Настройки комплекса не сохранены: %1.
Окно остаётся открытым: устраните причину и нажмите OK ещё раз или закройте окно кнопкой "Отмена".</source>
        <translation>The complex settings were not saved: %1.
The window stays open: remove the cause and press OK again, or close the window with "Cancel".</translation>
    </message>
    <message>
        <source>Не удалось сохранить название сетевой папки: %1</source>
        <translation>The network folder name could not be saved: %1</translation>
    </message>
</context>
<context>
    <name>RLS_Server</name>
    <message>
        <source>Ненорма обмена</source>
        <translation>Exchange fault</translation>
    </message>
    <message>
        <source>RLS с IP %1 прислал флаг IC_Got = 0 %2 раз. Перезапустите приложение</source>
        <translation>The RLS at IP %1 sent the flag IC_Got = 0 %2 times. Restart the application</translation>
    </message>
</context>
<context>
    <name>RunController</name>
    <message>
        <source>Настройки не сохранены</source>
        <translation>Settings not saved</translation>
    </message>
    <message>
        <source>Папка проекта не сохранена: %1. После перезапуска она не будет выбрана.</source>
        <translation>The project folder was not saved: %1. It will not be chosen after a restart.</translation>
    </message>
    <message>
        <source>Программы без проекта</source>
        <translation>Programs without a project</translation>
    </message>
    <message>
        <source>Путь исходного состояния %1 не содержит "/Projects": программы на компьютерах %2 запускаются без проекта.</source>
        <translation>The initial condition path %1 has no "/Projects": the programs on computers %2 start without a project.</translation>
    </message>
    <message>
        <source>движок не сообщил о загрузке сцены</source>
        <translation>the engine did not report the scene loaded</translation>
    </message>
    <message>
        <source>исходное состояние не читается (%1)</source>
        <translation>the initial condition cannot be read (%1)</translation>
    </message>
    <message>
        <source>Загрузка не завершена</source>
        <translation>Load not completed</translation>
    </message>
    <message>
        <source>синхронизация не удалась: %1</source>
        <translation>the synchronisation failed: %1</translation>
    </message>
    <message>
        <source>Загрузка не выполнена</source>
        <translation>Load not done</translation>
    </message>
    <message>
        <source>Синхронизация не удалась, загрузка не продолжится: %1</source>
        <translation>The synchronisation failed; the Load will not go on: %1</translation>
    </message>
    <message>
        <source>Исходное состояние %1 не загрузилось за %2 с: %3.
Выберите другое исходное состояние или повторите загрузку.</source>
        <translation>Initial condition %1 did not load within %2 s: %3.
Choose another initial condition or load again.</translation>
    </message>
    <message>
        <source>%1: выбранное исходное состояние не загружено</source>
        <translation>%1: the chosen initial condition is not loaded</translation>
    </message>
    <message>
        <source>%1: не запущен (нет отметок жизни)</source>
        <translation>%1: not started (no sign of life)</translation>
    </message>
    <message>
        <source>%1: не отвечает</source>
        <translation>%1: not responding</translation>
    </message>
    <message>
        <source>Модули не в работе:</source>
        <translation>Modules not working:</translation>
    </message>
    <message>
        <source>Все модули в работе, соединения в норме</source>
        <translation>All modules working, connections healthy</translation>
    </message>
    <message>
        <source>%1: не загружен</source>
        <translation>%1: not loaded</translation>
    </message>
    <message>
        <source>Соединения с ошибкой:</source>
        <translation>Connections in error:</translation>
    </message>
    <message>
        <source>Предупреждения:</source>
        <translation>Warnings:</translation>
    </message>
</context>
<context>
    <name>SynchroController</name>
    <message>
        <source>Настройки синхронизации</source>
        <translation>Synchronisation settings</translation>
    </message>
    <message>
        <source>Перед настройкой синхронизации укажите проект в главном окне</source>
        <translation>Choose a project in the main window before setting up synchronisation</translation>
    </message>
    <message>
        <source>Отмена синхронизации</source>
        <translation>Cancel synchronisation</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите отменить синхронизацию проектов?</source>
        <translation>Are you sure you want to cancel the project synchronisation?</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>%1: сетевая папка %2 недоступна</source>
        <translation>%1: the network folder %2 is not reachable</translation>
    </message>
    <message numerus="yes">
        <source>%1: не скопировано файлов: %n</source>
        <translation><numerusform>%1: one file not copied</numerusform><numerusform>%1: %n files not copied</numerusform></translation>
    </message>
    <message>
        <source>%1: синхронизация отменена</source>
        <translation>%1: synchronisation cancelled</translation>
    </message>
    <message>
        <source>%1: файлы проекта не копируются (см. журнал)</source>
        <translation>%1: the project files are not copied (see the journal)</translation>
    </message>
    <message>
        <source>%1: файлы отличаются и после копирования</source>
        <translation>%1: the files still differ after the copy</translation>
    </message>
    <message>
        <source>ни один компьютер не синхронизирован</source>
        <translation>no computer was synchronised</translation>
    </message>
</context>
<context>
    <name>WindowsNames</name>
    <message>
        <source>пустое имя</source>
        <translation>an empty name</translation>
    </message>
    <message>
        <source>символ «%1» в имени не допускается</source>
        <translation>the character “%1” is not allowed in a name</translation>
    </message>
    <message>
        <source>управляющий символ с кодом %1 в имени</source>
        <translation>a control character (code %1) in the name</translation>
    </message>
    <message>
        <source>имя оканчивается точкой или пробелом</source>
        <translation>the name ends with a dot or a space</translation>
    </message>
    <message>
        <source>имя зарезервировано для устройства</source>
        <translation>the name is reserved for a device</translation>
    </message>
    <message>
        <source>имя длиннее 255 символов</source>
        <translation>the name is longer than 255 characters</translation>
    </message>
    <message>
        <source>Имя «%1» недопустимо в Windows: %2</source>
        <translation>The name “%1” is not allowed on Windows: %2</translation>
    </message>
</context>
<context>
    <name>situationview::SituationWindow</name>
    <message>
        <source>%1×</source>
        <translation>%1×</translation>
    </message>
    <message>
        <source>Архив %1 не воспроизводится: %2</source>
        <translation>The archive %1 cannot be replayed: %2</translation>
    </message>
    <message>
        <source>Архивы (*.csv);;Все файлы (*)</source>
        <translation>Archives (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Воспроизведение</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>Вписать всё</source>
        <translation>Fit all</translation>
    </message>
    <message>
        <source>Длина следа за каждым движущимся объектом, минуты модельного времени</source>
        <translation>Length of the track behind every moving object, minutes of model time</translation>
    </message>
    <message>
        <source>Живые данные</source>
        <translation>Live data</translation>
    </message>
    <message>
        <source>Изображения PNG (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>Обстановка</source>
        <translation>Situation</translation>
    </message>
    <message>
        <source>Обстановка — %1</source>
        <translation>Situation — %1</translation>
    </message>
    <message>
        <source>Объект управления</source>
        <translation>Controlled object</translation>
    </message>
    <message>
        <source>Открыть архив</source>
        <translation>Open archive</translation>
    </message>
    <message>
        <source>Открыть архив…</source>
        <translation>Open archive…</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Пуск</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Следовать за объектом управления</source>
        <translation>Follow the controlled object</translation>
    </message>
    <message>
        <source>Снимок обстановки не сохранён в %1: %2</source>
        <translation>The situation picture was not saved to %1: %2</translation>
    </message>
    <message>
        <source>Снимок обстановки сохранён: %1</source>
        <translation>Situation picture saved: %1</translation>
    </message>
    <message>
        <source>Станции…</source>
        <translation>Stations…</translation>
    </message>
    <message>
        <source>Трек, мин:</source>
        <translation>Track, min:</translation>
    </message>
    <message>
        <source>Экспорт PNG</source>
        <translation>Export PNG</translation>
    </message>
    <message>
        <source>запись не удалась</source>
        <translation>the write failed</translation>
    </message>
    <message>
        <source>изображение не построено</source>
        <translation>the picture could not be made</translation>
    </message>
    <message>
        <source>обстановка-%1.png</source>
        <translation>situation-%1.png</translation>
    </message>
    <message>
        <source>Чтение архива %1…</source>
        <translation>Reading the archive %1…</translation>
    </message>
    <message>
        <source>в нём нет положений объектов</source>
        <translation>it holds no object positions</translation>
    </message>
</context>
<context>
    <name>situationview::StationPlacesDialog</name>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Высота, м</source>
        <translation>Altitude, m</translation>
    </message>
    <message>
        <source>Дальность, км</source>
        <translation>Range, km</translation>
    </message>
    <message>
        <source>Долгота, °</source>
        <translation>Longitude, °</translation>
    </message>
    <message>
        <source>Конфигурация «%1». Широта и долгота в градусах, высота в метрах, дальность в километрах; станция без места не показывается.</source>
        <translation>Configuration “%1”. Latitude and longitude in degrees, altitude in metres, range in kilometres; a station without a place is not shown.</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Станции</source>
        <translation>Stations</translation>
    </message>
    <message>
        <source>Станция</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Станция %1: «%2» — не число от %3 до %4 (%5).</source>
        <translation>Station %1: “%2” is not a number from %3 to %4 (%5).</translation>
    </message>
    <message>
        <source>Широта, °</source>
        <translation>Latitude, °</translation>
    </message>
    <message>
        <source>%1
Файл не перезаписан, правка не сохранена.</source>
        <translation>%1
The file was not overwritten; the edits were not saved.</translation>
    </message>
    <message>
        <source>%1
Правка осталась в окне.</source>
        <translation>%1
The edits stay in the window.</translation>
    </message>
</context>
<context>
    <name>situation</name>
    <message>
        <source>%1 км</source>
        <translation>%1 km</translation>
    </message>
    <message>
        <source>%1 м</source>
        <translation>%1 m</translation>
    </message>
    <message>
        <source>В архиве нет ни одной записи положения</source>
        <translation>The archive holds no recorded position</translation>
    </message>
    <message>
        <source>Время модели: %1</source>
        <translation>Model time: %1</translation>
    </message>
    <message>
        <source>Высота: %1 м</source>
        <translation>Altitude: %1 m</translation>
    </message>
    <message>
        <source>Долгота: %1 град</source>
        <translation>Longitude: %1 deg</translation>
    </message>
    <message>
        <source>Завершено</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>Инициализация</source>
        <translation>Initialisation</translation>
    </message>
    <message>
        <source>Курс: %1 град</source>
        <translation>Course: %1 deg</translation>
    </message>
    <message>
        <source>Неизвестно</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Объект</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Предзапуск</source>
        <translation>Pre-start</translation>
    </message>
    <message>
        <source>РЛИ №%1</source>
        <translation>Radar target No. %1</translation>
    </message>
    <message>
        <source>Работа</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>С</source>
        <translation>N</translation>
    </message>
    <message>
        <source>Скорость: %1 м/с</source>
        <translation>Speed: %1 m/s</translation>
    </message>
    <message>
        <source>Файл расстановки станций %1 не прочитан: %2</source>
        <translation>The station placement file %1 was not read: %2</translation>
    </message>
    <message>
        <source>Файл расстановки станций %1 не прочитан: корневой элемент %2 вместо %3</source>
        <translation>The station placement file %1 was not read: its root element is %2 instead of %3</translation>
    </message>
    <message>
        <source>Файл расстановки станций %1 не прочитан: у станции &quot;%2&quot; (строка %3) неверные координаты или дальность</source>
        <translation>The station placement file %1 was not read: the station &quot;%2&quot; (line %3) has a wrong position or range</translation>
    </message>
    <message>
        <source>Файл расстановки станций %1 не сохранен: %2</source>
        <translation>The station placement file %1 was not saved: %2</translation>
    </message>
    <message>
        <source>Широта: %1 град</source>
        <translation>Latitude: %1 deg</translation>
    </message>
</context>
</TS>
