<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>ArchiveReader</name>
    <message>
        <source>Ошибка чтения CSV</source>
        <translation>CSV read error</translation>
    </message>
    <message>
        <source>Неверная структура архивного файла.</source>
        <translation>Invalid archive file structure.</translation>
    </message>
    <message>
        <source>Последняя строка архива неполная (запись файла была прервана) и пропущена; прочитано всё до неё.</source>
        <translation>The archive's last line is incomplete (writing the file was interrupted) and was skipped; everything before it was read.</translation>
    </message>
</context>
<context>
    <name>ChartModel</name>
    <message>
        <source>Вызван деструктор ChartModel</source>
        <translation>ChartModel destructor called</translation>
    </message>
    <message>
        <source>Вызвалось исключение в drawLine(): </source>
        <translation>Exception in drawLine(): </translation>
    </message>
    <message>
        <source>Загружено!</source>
        <translation>Loaded!</translation>
    </message>
</context>
<context>
    <name>ChartWindow</name>
    <message>
        <source>Графики параметров</source>
        <translation>Parameter charts</translation>
    </message>
    <message>
        <source>Изменить параметры</source>
        <translation>Change parameters</translation>
    </message>
    <message>
        <source>Масштаб времени (мин): </source>
        <translation>Time scale (min): </translation>
    </message>
    <message>
        <source>Изменение масштаба по оси X. Укажите кол-во минут между минимальной</source>
        <translation>Changes the X axis scale. Enter the number of minutes between the minimum</translation>
    </message>
    <message>
        <source>и максимальной границей. Чтобы внести изменения, нажмите на кнопку "Внести"</source>
        <translation>and the maximum bound. To apply, press the "Apply" button</translation>
    </message>
    <message>
        <source> или нажмите Enter. Минимальное значение - 1, максимальное - 300.</source>
        <translation> or press Enter. Minimum value - 1, maximum - 300.</translation>
    </message>
    <message>
        <source>Внести</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Установить новые мин. и макс. значения по X.</source>
        <translation>Set the new min. and max. values of X.</translation>
    </message>
    <message>
        <source>Вызван деструктор окна с графиками</source>
        <translation>Chart window destructor called</translation>
    </message>
</context>
<context>
    <name>MenuAdderPlotter</name>
    <message>
        <source>Просмотр данных</source>
        <translation>Data view</translation>
    </message>
    <message>
        <source>Просмотр архивных данных</source>
        <translation>Archive data</translation>
    </message>
    <message>
        <source>Невозможно открыть файл параметров</source>
        <translation>Cannot open the parameter file</translation>
    </message>
    <message>
        <source>Пожалуйста, сначала выберите исходное состояние</source>
        <translation>Please choose an initial condition first</translation>
    </message>
    <message>
        <source>Загружены не все данные</source>
        <translation>Not all data are loaded</translation>
    </message>
    <message>
        <source>Архив таблиц и графиков Plotter</source>
        <translation>Plotter table and chart archive</translation>
    </message>
</context>
<context>
    <name>Plotter</name>
    <message>
        <source>Инициализация (Initialize)</source>
        <translation>Initialization (Initialize)</translation>
    </message>
    <message>
        <source>Initialize_RT() начало...</source>
        <translation>Initialize_RT() start...</translation>
    </message>
    <message>
        <source>Initialize_RT() конец</source>
        <translation>Initialize_RT() end</translation>
    </message>
    <message>
        <source>Ошибка в getValuesOfParamsFromSharedMemory: </source>
        <translation>Error in getValuesOfParamsFromSharedMemory: </translation>
    </message>
    <message>
        <source>Вызвался Terminate</source>
        <translation>Terminate called</translation>
    </message>
    <message>
        <source>Выгрузка (Release)</source>
        <translation>Unloading (Release)</translation>
    </message>
    <message>
        <source>Не удалось получить указатель из ОРВЕКС, либо он равен нулю</source>
        <translation>Could not get the pointer from ORVEX, or it is null</translation>
    </message>
</context>
<context>
    <name>TableModel</name>
    <message>
        <source>Объект</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>Переменная</source>
        <translation>Variable</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Ед. изм.</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Мин. знач.</source>
        <translation>Min. value</translation>
    </message>
    <message>
        <source>Макс. знач.</source>
        <translation>Max. value</translation>
    </message>
    <message>
        <source>Параметр не добавлен! Можно выбирать не более 8 параметров!</source>
        <translation>Parameter not added! No more than 8 parameters can be chosen!</translation>
    </message>
</context>
<context>
    <name>TableModelValues</name>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Вызван деструктор TableModelValues (структура со значениями параметров удалена)</source>
        <translation>TableModelValues destructor called (parameter values structure deleted)</translation>
    </message>
    <message>
        <source>Загружено!</source>
        <translation>Loaded!</translation>
    </message>
    <message>
        <source>Архив загружен</source>
        <translation>Archive loaded</translation>
    </message>
</context>
<context>
    <name>TableWindow</name>
    <message>
        <source>Таблица параметров</source>
        <translation>Parameter table</translation>
    </message>
    <message>
        <source>Отслеживать последние данные</source>
        <translation>Follow the latest data</translation>
    </message>
    <message>
        <source>Изменить параметры</source>
        <translation>Change parameters</translation>
    </message>
    <message>
        <source>Вызван деструктор TableWindow</source>
        <translation>TableWindow destructor called</translation>
    </message>
</context>
<context>
    <name>ViewerFeed</name>
    <message>
        <source>Позиция X</source>
        <translation>Position X</translation>
    </message>
    <message>
        <source>Координата X в земной системе отсчета</source>
        <translation>X coordinate in the earth frame</translation>
    </message>
    <message>
        <source>м</source>
        <translation>m</translation>
    </message>
    <message>
        <source>Позиция Y</source>
        <translation>Position Y</translation>
    </message>
    <message>
        <source>Координата Y в земной системе отсчета</source>
        <translation>Y coordinate in the earth frame</translation>
    </message>
    <message>
        <source>Позиция Z</source>
        <translation>Position Z</translation>
    </message>
    <message>
        <source>Координата Z в земной системе отсчета</source>
        <translation>Z coordinate in the earth frame</translation>
    </message>
    <message>
        <source>Угол курса</source>
        <translation>Course</translation>
    </message>
    <message>
        <source>Угол курса изделия</source>
        <translation>Course of the object</translation>
    </message>
    <message>
        <source>градусы</source>
        <translation>degrees</translation>
    </message>
    <message>
        <source>Угол тангажа</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>Угол тангажа изделия</source>
        <translation>Pitch of the object</translation>
    </message>
    <message>
        <source>Угол крена</source>
        <translation>Roll</translation>
    </message>
    <message>
        <source>Угол крена изделия</source>
        <translation>Roll of the object</translation>
    </message>
    <message>
        <source>Скорость X</source>
        <translation>Velocity X</translation>
    </message>
    <message>
        <source>X компонент линейной скорости</source>
        <translation>X component of the linear velocity</translation>
    </message>
    <message>
        <source>м/с</source>
        <translation>m/s</translation>
    </message>
    <message>
        <source>Скорость Y</source>
        <translation>Velocity Y</translation>
    </message>
    <message>
        <source>Y компонент линейной скорости</source>
        <translation>Y component of the linear velocity</translation>
    </message>
    <message>
        <source>Скорость Z</source>
        <translation>Velocity Z</translation>
    </message>
    <message>
        <source>Z компонент линейной скорости</source>
        <translation>Z component of the linear velocity</translation>
    </message>
    <message>
        <source>Скорость изменения высоты</source>
        <translation>Climb rate</translation>
    </message>
    <message>
        <source>Угловая скорость X</source>
        <translation>Angular rate X</translation>
    </message>
    <message>
        <source>X компонент угловой скорости</source>
        <translation>X component of the angular rate</translation>
    </message>
    <message>
        <source>град/с</source>
        <translation>deg/s</translation>
    </message>
    <message>
        <source>Угловая скорость Y</source>
        <translation>Angular rate Y</translation>
    </message>
    <message>
        <source>Y компонент угловой скорости</source>
        <translation>Y component of the angular rate</translation>
    </message>
    <message>
        <source>Угловая скорость Z</source>
        <translation>Angular rate Z</translation>
    </message>
    <message>
        <source>Z компонент угловой скорости</source>
        <translation>Z component of the angular rate</translation>
    </message>
    <message>
        <source>Ускорение X</source>
        <translation>Acceleration X</translation>
    </message>
    <message>
        <source>X компонент линейного ускорения</source>
        <translation>X component of the linear acceleration</translation>
    </message>
    <message>
        <source>Ускорение Y</source>
        <translation>Acceleration Y</translation>
    </message>
    <message>
        <source>Y компонент линейного ускорения</source>
        <translation>Y component of the linear acceleration</translation>
    </message>
    <message>
        <source>Ускорение Z</source>
        <translation>Acceleration Z</translation>
    </message>
    <message>
        <source>Z компонент линейного ускорения</source>
        <translation>Z component of the linear acceleration</translation>
    </message>
    <message>
        <source>Угол курса динамического стенда</source>
        <translation>Course of the motion stand</translation>
    </message>
    <message>
        <source>град</source>
        <translation>deg</translation>
    </message>
    <message>
        <source>Угол тангажа динамического стенда</source>
        <translation>Pitch of the motion stand</translation>
    </message>
    <message>
        <source>Угол крена динамического стенда</source>
        <translation>Roll of the motion stand</translation>
    </message>
    <message>
        <source>Угол азимута каретки 1</source>
        <translation>Azimuth of carriage 1</translation>
    </message>
    <message>
        <source>Угол азимута каретки 1 узла цели</source>
        <translation>Azimuth of carriage 1 of the target unit</translation>
    </message>
    <message>
        <source>Угол азимута каретки 2</source>
        <translation>Azimuth of carriage 2</translation>
    </message>
    <message>
        <source>Угол азимута каретки 2 узла цели</source>
        <translation>Azimuth of carriage 2 of the target unit</translation>
    </message>
    <message>
        <source>Угол места кареток</source>
        <translation>Elevation of the carriages</translation>
    </message>
    <message>
        <source>Угол места кареток 1 и 2 узла цели</source>
        <translation>Elevation of carriages 1 and 2 of the target unit</translation>
    </message>
</context>
<context>
    <name>WindowSelectParams</name>
    <message>
        <source>Выбор параметров</source>
        <translation>Parameter selection</translation>
    </message>
    <message>
        <source>Вызван деструктор WindowSelectParams. Окно с параметрами закрылось</source>
        <translation>WindowSelectParams destructor called. The parameter window closed</translation>
    </message>
    <message>
        <source>Список объектов</source>
        <translation>Object list</translation>
    </message>
    <message>
        <source>Выберите параметры для отображения:</source>
        <translation>Choose the parameters to show:</translation>
    </message>
    <message>
        <source>Выбранные параметры:</source>
        <translation>Chosen parameters:</translation>
    </message>
    <message>
        <source>Таблица</source>
        <translation>Table</translation>
    </message>
    <message>
        <source>Графики</source>
        <translation>Charts</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Выбор параметров из архива</source>
        <translation>Parameters from an archive</translation>
    </message>
    <message>
        <source>Открытие файла с архивом</source>
        <translation>Open archive file</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>Графики параметров (архив)</source>
        <translation>Parameter charts (archive)</translation>
    </message>
    <message>
        <source>Таблица параметров (архив)</source>
        <translation>Parameter table (archive)</translation>
    </message>
    <message>
        <source>Загружено!</source>
        <translation>Loaded!</translation>
    </message>
    <message>
        <source>Загрузка данных из csv...</source>
        <translation>Loading data from csv...</translation>
    </message>
    <message>
        <source>Загрузка данных в графики...</source>
        <translation>Loading data into the charts...</translation>
    </message>
    <message>
        <source>Загрузка данных в таблицу...</source>
        <translation>Loading data into the table...</translation>
    </message>
    <message>
        <source>Ошибка загрузки!</source>
        <translation>Loading failed!</translation>
    </message>
    <message>
        <source>Вызван closeEvent в WindowSelectParams</source>
        <translation>closeEvent called in WindowSelectParams</translation>
    </message>
</context>
<context>
    <name>ArchiveSink</name>
    <message>
        <source>Архив не записывается</source>
        <translation>The archive is not being written</translation>
    </message>
    <message>
        <source>Не удалось записать архив %1: %2.

Запись этого архива остановлена, записанное в нём читается. Освободите место на диске архива (папка %3): запись продолжится сама.</source>
        <translation>Could not write the archive %1: %2.

Writing this archive has stopped; what it holds so far can be read. Free space on the archive's disk (folder %3): writing will go on by itself.</translation>
    </message>
    <message>
        <source>На диске архива (папка %1) свободно %2 МБ, меньше порога %3 МБ.</source>
        <translation>The archive's disk (folder %1) has %2 MB free, less than the threshold of %3 MB.</translation>
    </message>
    <message>
        <source>При нынешней скорости записи (%1 КБ/с) места хватит примерно на %2 мин.</source>
        <translation>At the present write rate (%1 KB/s) the space lasts about %2 min.</translation>
    </message>
    <message>
        <source>Освободите место на диске, пока запись архива не остановилась.</source>
        <translation>Free space on the disk before the archive stops being written.</translation>
    </message>
    <message>
        <source>Мало места для архива</source>
        <translation>Low disk space for the archive</translation>
    </message>
    <message>
        <source>на диске нет места (свободно %1 байт)</source>
        <translation>no space left on the disk (%1 bytes free)</translation>
    </message>
</context>
</TS>
