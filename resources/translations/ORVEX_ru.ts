<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>AtomicWrite</name>
    <message>
        <source>файл %1 открыт другой программой или защищен от записи</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>файл %1 не заменен (ошибка Windows %2)</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ComplexConfiguration</name>
    <message>
        <source>Конфигурация "%1" не сохранена как текущая: %2. После перезапуска будет выбрана прежняя.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ComplexModel</name>
    <message>
        <source>Удалённый компьютер &quot;%1&quot; (%2:%3): %4</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>связь с агентом потеряна</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Программа на удалённом компьютере &quot;%1&quot; (%2): %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>не работает</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Станция РЛС %1: соединение разорвано</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Станция РЛС %1 (IC ID %2): сообщает о неисправности %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Соединение ДД не настроено</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Партнёр ДД &quot;%1&quot; (%2, порт приёма %3)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: пакеты принимаются</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: пакеты принимаются, но:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>нет пакетов дольше %1 с</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: пакетов нет</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>связь с агентом потеряна: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ComplexSettingsStore</name>
    <message>
        <source>Протокол ХОР</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Протокол с комплексом 102</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>файл %1 не читается (%2) и не заменяется без согласия оператора</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>резервная копия %1 не записана: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>файл %1 не записан: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ConnStatOfModule</name>
    <message>
        <source>Подключено</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Не подключено</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DdLink</name>
    <message>
        <source>Сцена отвергает данные ДД для объекта &quot;%1&quot; (пакетов подряд: %2): объекта с таким именем в сцене нет, или сцену ведёт другой протокол</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Время модели ДД не идёт вперёд: последний пакет %1 с, достигнуто ранее %2 с</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DialogSynchroSettings</name>
    <message>
        <source>&lt;b&gt;Выбранный проект:&lt;/b&gt; %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&lt;b&gt;Выбранные проекты:&lt;/b&gt; %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>DialogSynchroSettingsClass</name>
    <message>
        <source>Настройка синхронизации проектов</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Синхронизировать все имеющиеся проекты</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Подсчет и сравнение контрольных сумм обеспечивает более надежную проверку целостности переданного файла. &lt;/p&gt;&lt;p&gt;&lt;span style=" color:#ff0000;"&gt;ВНИМАНИЕ! &lt;/span&gt;Проверка занимает большое количество времени&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Подсчет и сравнение контрольных сумм</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=" color:#ff0000;"&gt;ВНИМАНИЕ! &lt;/span&gt;Проверка занимает большое количество времени&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Синхронизировать</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>IcDescription</name>
    <message>
        <source>Некорректный файл</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>[Нет описания]</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>IcDescriptionWarmer</name>
    <message>
        <source>Чтение…</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Info</name>
    <message>
        <source>О программе</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ORVEX</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Модуль управления комплексом имитации фоно-целевой обстановки</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Версия </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>© Разработчики ORVEX. Все права защищены.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Программа использует библиотеку Qt 5 (LGPL v3).</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>InitSKwindow</name>
    <message>
        <source>Точка старта</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Широта</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>град</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Долгота</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Высота</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>м</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Точка прицеливания</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Пеленг</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Использовать</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ок</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: &quot;%2&quot; не является конечным числом. Значения не изменены.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Инициализация СК не сохранена: %1. Станции РЛС получают новые значения, но после перезапуска они будут потеряны.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>InitialCondWin</name>
    <message>
        <source>Исходные состояния</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Изменить</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Удалить</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ок</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Описание</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Выберите строку</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Для просмотра необходимо выбрать строку.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Удаление ИС</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Для удаления необходимо выбрать строку.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вы уверены что хотите удалить %1 ИС?</source>
        <translation>Вы уверены, что хотите удалить %1 ИС?</translation>
    </message>
    <message>
        <source>Ошибка при удалении файла, попробуйте еще раз.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл %1 больше не существует. Список обновлён.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Будет удалён файл %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Journal</name>
    <message>
        <source>Журнал %1 не записывается: %2. Последние строки хранятся в памяти и будут записаны, когда место освободится.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Журнал %1 снова записывается; потеряно строк: %2.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Журнал</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ORVEX</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Проект</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ИС</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ЗАГРУЗКА</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>РАБОТА</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>РЛС</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ДД</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Настройки 3D cцены</source>
        <translation>Настройки 3D сцены</translation>
    </message>
    <message>
        <source>Просмотр данных</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>[ИС]</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ПАУЗА</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Управление</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Соединения</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Инициализация СК</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;ИС</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Выход</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Выключение комплекса</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Настройки</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Язык</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;Русский</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;English</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>&amp;О программе</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Инструменты</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Просмотр графиков</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Просмотр таблиц</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Просмотр архивных данных</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Выберите папку проекта</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отсутствует папка исходных состояний</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>В выбранной папке проекта нет папки %1. Создайте ее и положите туда исходные состояния для загрузки.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>[Нет исходных состояний]</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Длинна строки</source>
        <translation>Длина строки</translation>
    </message>
    <message>
        <source>Путь к ИС содержит слишком много символов (больше %1).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Обнаружены изменения</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Обнаружены изменения данных в проекте %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Синхронизировать и продолжить</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Продолжить без синхронизации</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отменить загрузку</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Исходные состояния</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Изменение языка</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Изменения языка вступят в силу после перезапуска приложения.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Выключение</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Перед выключением убедитесь, что все модули завершили работу</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Архив параметров ДД, записанный ORVEX</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Порт РЛС %1 недоступен: %2. Сервер РЛС слушает порт %3.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Порт РЛС %1 недоступен: %2. Станции РЛС не смогут подключиться.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Сервер РЛС</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Язык не сохранён: %1. После перезапуска язык не изменится.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл исходного состояния %1 удалён: выберите другое исходное состояние.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загрузка</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл исходного состояния %1 не найден: загрузка не начата. Выберите другое исходное состояние.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Кампания %1 ведёт станцию</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Кампания %1 ведёт станцию: прогон %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Обстановка</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>файл %1 не найден</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>файл %1 не читается: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>файл %1 не записывается: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>значение %1 не является конечным числом</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>флаг пеленга %1 не 0 и не 1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ModuleSynchronization</name>
    <message>
        <source>Не удалось создать путь %1. Проверьте доступ к сетевой папке</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Сетевая папка %1 недоступна. Проверьте, что она подключена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл %1 не может быть скопирован. %2. Переименуйте его в проекте</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файлы %1 и %2 различаются только регистром букв: в Windows это один файл. Переименуйте один из них в проекте</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <source>Других таких файлов: %n (см. журнал)</source>
        <translation><numerusform>Других таких файлов: %n (см. журнал)</numerusform><numerusform>Других таких файлов: %n (см. журнал)</numerusform><numerusform>Других таких файлов: %n (см. журнал)</numerusform></translation>
    </message>
    <message>
        <source>ошибка копирования: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ошибка чтения: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ошибка записи: %1</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <source>Не скопировано файлов: %n</source>
        <translation><numerusform>Не скопировано файлов: %n</numerusform><numerusform>Не скопировано файлов: %n</numerusform><numerusform>Не скопировано файлов: %n</numerusform></translation>
    </message>
    <message>
        <source>исходный файл %1 не открывается: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>не создаётся временный файл в папке назначения: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>не удалось установить время изменения: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>не удалось заменить файл: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ModuleWindow</name>
    <message>
        <source>Соединения</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Конфигурация:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Добавить секцию</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Удалить секцию</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Переподключиться</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Внешние соединения</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Протокол РЛС</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Протокол ДД</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Название сетевой папки: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Применить</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Добавить соединение</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Удалить соединение</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Перезагрузить компьютер</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Выключить компьютер</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Синхронизировать проекты</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отменить синхронизацию</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ПК</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Модуль</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Данные
 скопированы</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Данные
 проверены</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Название</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>IP</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Порт</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Исполняемый файл</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Статус</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Порт 1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Порт 2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Частота обмена, мс</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Имя управляемого объекта</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Не копировались</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Не проверялись</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Введите название конфигурации</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Название:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ошибка добавления конфигурации</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Название конфигурации [%1] уже используется!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Удаление конфигурации</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вы уверены, что хотите удалить конфигурацию "%1"?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Выберите соединение</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Для удаления необходимо выбрать соединение.</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <source>Вы уверены, что хотите удалить %n внешних соединений?</source>
        <translation>
            <numerusform>Вы уверены, что хотите удалить %n внешнее соединение?</numerusform>
            <numerusform>Вы уверены, что хотите удалить %n внешних соединения?</numerusform>
            <numerusform>Вы уверены, что хотите удалить %n внешних соединений?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Вы уверены, что хотите удалить %n РЛС соединений?</source>
        <translation>
            <numerusform>Вы уверены, что хотите удалить %n РЛС соединение?</numerusform>
            <numerusform>Вы уверены, что хотите удалить %n РЛС соединения?</numerusform>
            <numerusform>Вы уверены, что хотите удалить %n РЛС соединений?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Вы уверены, что хотите удалить %n ДД соединений?</source>
        <translation>
            <numerusform>Вы уверены, что хотите удалить %n ДД соединение?</numerusform>
            <numerusform>Вы уверены, что хотите удалить %n ДД соединения?</numerusform>
            <numerusform>Вы уверены, что хотите удалить %n ДД соединений?</numerusform>
        </translation>
    </message>
    <message>
        <source>Удаление соединений</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Нельзя удалить активное РЛС соединение</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Не удалось сохранить название сетевой папки</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Копирование...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Успешно</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Идет проверка...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Синхронизация</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Настройки комплекса</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл ComplexSettings.xml не читается: %1.
Заменить его настройками этого окна? Прежний файл сохранится как ComplexSettings.xml.bak.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Переподключение</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>На удалённых компьютерах работают программы: переподключение остановит их. Продолжить?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Смена конфигурации</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Комплекс загружен или в работе. Смена конфигурации закроет программы на удалённых компьютерах и обмен с ДД, поэтому работа будет остановлена (пауза, затем сброс): потребуется новая загрузка.
Сменить конфигурацию?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Настройки комплекса не сохранены: %1.
Окно остаётся открытым: устраните причину и нажмите OK ещё раз или закройте окно кнопкой "Отмена".</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Не удалось сохранить название сетевой папки: %1</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>RLS_Server</name>
    <message>
        <source>Ненорма обмена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>RLS с IP %1 прислал флаг IC_Got = 0 %2 раз. Перезапустите приложение</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>RunController</name>
    <message>
        <source>Настройки не сохранены</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Папка проекта не сохранена: %1. После перезапуска она не будет выбрана.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Программы без проекта</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Путь исходного состояния %1 не содержит "/Projects": программы на компьютерах %2 запускаются без проекта.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>движок не сообщил о загрузке сцены</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>исходное состояние не читается (%1)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загрузка не завершена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>синхронизация не удалась: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загрузка не выполнена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Синхронизация не удалась, загрузка не продолжится: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Исходное состояние %1 не загрузилось за %2 с: %3.
Выберите другое исходное состояние или повторите загрузку.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: выбранное исходное состояние не загружено</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: не запущен (нет отметок жизни)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: не отвечает</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Модули не в работе:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Все модули в работе, соединения в норме</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: не загружен</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Соединения с ошибкой:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Предупреждения:</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>SynchroController</name>
    <message>
        <source>Настройки синхронизации</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Перед настройкой синхронизации укажите проект в главном окне</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отмена синхронизации</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вы уверены, что хотите отменить синхронизацию проектов?</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Да</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Нет</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: сетевая папка %2 недоступна</source>
        <translation type="unfinished" />
    </message>
    <message numerus="yes">
        <source>%1: не скопировано файлов: %n</source>
        <translation><numerusform>%1: не скопировано файлов: %n</numerusform><numerusform>%1: не скопировано файлов: %n</numerusform><numerusform>%1: не скопировано файлов: %n</numerusform></translation>
    </message>
    <message>
        <source>%1: синхронизация отменена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: файлы проекта не копируются (см. журнал)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1: файлы отличаются и после копирования</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>ни один компьютер не синхронизирован</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WindowsNames</name>
    <message>
        <source>пустое имя</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>символ «%1» в имени не допускается</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>управляющий символ с кодом %1 в имени</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>имя оканчивается точкой или пробелом</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>имя зарезервировано для устройства</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>имя длиннее 255 символов</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Имя «%1» недопустимо в Windows: %2</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>situationview::SituationWindow</name>
    <message>
        <source>%1×</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Архив %1 не воспроизводится: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Архивы (*.csv);;Все файлы (*)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вид</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Воспроизведение</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вписать всё</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Длина следа за каждым движущимся объектом, минуты модельного времени</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Живые данные</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Изображения PNG (*.png)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Обстановка</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Обстановка — %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Объект управления</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Открыть архив</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Открыть архив…</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Пауза</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Пуск</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Следовать за объектом управления</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Снимок обстановки не сохранён в %1: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Снимок обстановки сохранён: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Станции…</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Трек, мин:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Экспорт PNG</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>запись не удалась</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>изображение не построено</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>обстановка-%1.png</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Чтение архива %1…</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>в нём нет положений объектов</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>situationview::StationPlacesDialog</name>
    <message>
        <source>Адрес</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Высота, м</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Дальность, км</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Долгота, °</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Конфигурация «%1». Широта и долгота в градусах, высота в метрах, дальность в километрах; станция без места не показывается.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Сохранить</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Станции</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Станция</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Станция %1: «%2» — не число от %3 до %4 (%5).</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Широта, °</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1
Файл не перезаписан, правка не сохранена.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1
Правка осталась в окне.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>situation</name>
    <message>
        <source>%1 км</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>%1 м</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>В архиве нет ни одной записи положения</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Время модели: %1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Высота: %1 м</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Долгота: %1 град</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Завершено</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Инициализация</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Курс: %1 град</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Неизвестно</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Объект</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Пауза</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Предзапуск</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>РЛИ №%1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Работа</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>С</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Скорость: %1 м/с</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл расстановки станций %1 не прочитан: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл расстановки станций %1 не прочитан: корневой элемент %2 вместо %3</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл расстановки станций %1 не прочитан: у станции &quot;%2&quot; (строка %3) неверные координаты или дальность</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Файл расстановки станций %1 не сохранен: %2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Широта: %1 град</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>
