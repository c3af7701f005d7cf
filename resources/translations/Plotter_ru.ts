<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>ArchiveReader</name>
    <message>
        <source>Ошибка чтения CSV</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Неверная структура архивного файла.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Последняя строка архива неполная (запись файла была прервана) и пропущена; прочитано всё до неё.</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ChartModel</name>
    <message>
        <source>Вызван деструктор ChartModel</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вызвалось исключение в drawLine(): </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загружено!</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ChartWindow</name>
    <message>
        <source>Графики параметров</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Изменить параметры</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Масштаб времени (мин): </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Изменение масштаба по оси X. Укажите кол-во минут между минимальной</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>и максимальной границей. Чтобы внести изменения, нажмите на кнопку "Внести"</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source> или нажмите Enter. Минимальное значение - 1, максимальное - 300.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Внести</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Установить новые мин. и макс. значения по X.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вызван деструктор окна с графиками</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>MenuAdderPlotter</name>
    <message>
        <source>Просмотр данных</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Просмотр архивных данных</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Невозможно открыть файл параметров</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Пожалуйста, сначала выберите исходное состояние</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загружены не все данные</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Архив таблиц и графиков Plotter</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>Plotter</name>
    <message>
        <source>Инициализация (Initialize)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Initialize_RT() начало...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Initialize_RT() конец</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ошибка в getValuesOfParamsFromSharedMemory: </source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вызвался Terminate</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Выгрузка (Release)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Не удалось получить указатель из ОРВЕКС, либо он равен нулю</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TableModel</name>
    <message>
        <source>Объект</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Переменная</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Название</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Описание</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ед. изм.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Мин. знач.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Макс. знач.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Параметр не добавлен! Можно выбирать не более 8 параметров!</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TableModelValues</name>
    <message>
        <source>Время</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вызван деструктор TableModelValues (структура со значениями параметров удалена)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загружено!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Архив загружен</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>TableWindow</name>
    <message>
        <source>Таблица параметров</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отслеживать последние данные</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Изменить параметры</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вызван деструктор TableWindow</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ViewerFeed</name>
    <message>
        <source>Позиция X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Координата X в земной системе отсчета</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>м</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Позиция Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Координата Y в земной системе отсчета</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Позиция Z</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Координата Z в земной системе отсчета</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол курса</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол курса изделия</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>градусы</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол тангажа</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол тангажа изделия</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол крена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол крена изделия</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Скорость X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>X компонент линейной скорости</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>м/с</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Скорость Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Y компонент линейной скорости</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Скорость Z</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Z компонент линейной скорости</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Скорость изменения высоты</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угловая скорость X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>X компонент угловой скорости</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>град/с</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угловая скорость Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Y компонент угловой скорости</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угловая скорость Z</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Z компонент угловой скорости</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ускорение X</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>X компонент линейного ускорения</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ускорение Y</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Y компонент линейного ускорения</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ускорение Z</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Z компонент линейного ускорения</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол курса динамического стенда</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>град</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол тангажа динамического стенда</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол крена динамического стенда</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол азимута каретки 1</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол азимута каретки 1 узла цели</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол азимута каретки 2</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол азимута каретки 2 узла цели</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол места кареток</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Угол места кареток 1 и 2 узла цели</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>WindowSelectParams</name>
    <message>
        <source>Выбор параметров</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вызван деструктор WindowSelectParams. Окно с параметрами закрылось</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Список объектов</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Выберите параметры для отображения:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Выбранные параметры:</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Таблица</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Графики</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Выбор параметров из архива</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Открытие файла с архивом</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Файлы CSV (*.csv)</translation>
    </message>
    <message>
        <source>Графики параметров (архив)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Таблица параметров (архив)</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загружено!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загрузка данных из csv...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загрузка данных в графики...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Загрузка данных в таблицу...</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Ошибка загрузки!</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Вызван closeEvent в WindowSelectParams</source>
        <translation type="unfinished" />
    </message>
</context>
<context>
    <name>ArchiveSink</name>
    <message>
        <source>Архив не записывается</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Не удалось записать архив %1: %2.

Запись этого архива остановлена, записанное в нём читается. Освободите место на диске архива (папка %3): запись продолжится сама.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>На диске архива (папка %1) свободно %2 МБ, меньше порога %3 МБ.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>При нынешней скорости записи (%1 КБ/с) места хватит примерно на %2 мин.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Освободите место на диске, пока запись архива не остановилась.</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>Мало места для архива</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>на диске нет места (свободно %1 байт)</source>
        <translation type="unfinished" />
    </message>
</context>
</TS>
