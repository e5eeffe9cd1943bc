<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="wriggle" tilewidth="32" tileheight="32" tilecount="42" columns="0">
 <grid orientation="orthogonal" width="1" height="1"/>
  <tile id="0"><image width="32" height="32" source="tiles/tile_1.svg"/></tile>
  <tile id="1"><image width="32" height="32" source="tiles/tile_2.svg"/></tile>
  <tile id="2"><image width="32" height="32" source="tiles/tile_3.svg"/></tile>
  <tile id="3"><image width="32" height="32" source="tiles/tile_4.svg"/></tile>
  <tile id="4"><image width="32" height="32" source="tiles/tile_5.svg"/></tile>
  <tile id="5"><image width="32" height="32" source="tiles/tile_6.svg"/></tile>
  <tile id="6"><image width="32" height="32" source="tiles/tile_7.svg"/></tile>
  <tile id="7"><image width="32" height="32" source="tiles/tile_8.svg"/></tile>
  <tile id="8"><image width="32" height="32" source="tiles/tile_9.svg"/></tile>
  <tile id="9"><image width="32" height="32" source="tiles/tile_10.svg"/></tile>
  <tile id="10"><image width="32" height="32" source="tiles/tile_11.svg"/></tile>
  <tile id="11"><image width="32" height="32" source="tiles/tile_12.svg"/></tile>
  <tile id="12"><image width="32" height="32" source="tiles/tile_13.svg"/></tile>
  <tile id="13"><image width="32" height="32" source="tiles/tile_14.svg"/></tile>
  <tile id="14"><image width="32" height="32" source="tiles/tile_15.svg"/></tile>
  <tile id="15"><image width="32" height="32" source="tiles/tile_16.svg"/></tile>
  <tile id="16"><image width="32" height="32" source="tiles/tile_17.svg"/></tile>
  <tile id="17"><image width="32" height="32" source="tiles/tile_18.svg"/></tile>
  <tile id="18"><image width="32" height="32" source="tiles/tile_19.svg"/></tile>
  <tile id="19"><image width="32" height="32" source="tiles/tile_20.svg"/></tile>
  <tile id="20"><image width="32" height="32" source="tiles/tile_21.svg"/></tile>
  <tile id="21"><image width="32" height="32" source="tiles/tile_22.svg"/></tile>
  <tile id="22"><image width="32" height="32" source="tiles/tile_23.svg"/></tile>
  <tile id="23"><image width="32" height="32" source="tiles/tile_24.svg"/></tile>
  <tile id="24"><image width="32" height="32" source="tiles/tile_25.svg"/></tile>
  <tile id="25"><image width="32" height="32" source="tiles/tile_26.svg"/></tile>
  <tile id="26"><image width="32" height="32" source="tiles/tile_27.svg"/></tile>
  <tile id="27"><image width="32" height="32" source="tiles/tile_28.svg"/></tile>
  <tile id="28"><image width="32" height="32" source="tiles/tile_29.svg"/></tile>
  <tile id="29"><image width="32" height="32" source="tiles/tile_30.svg"/></tile>
  <tile id="30"><image width="32" height="32" source="tiles/tile_31.svg"/></tile>
  <tile id="31"><image width="32" height="32" source="tiles/tile_32.svg"/></tile>
  <tile id="32"><image width="32" height="32" source="tiles/tile_33.svg"/></tile>
  <tile id="33"><image width="32" height="32" source="tiles/tile_34.svg"/></tile>
  <tile id="34"><image width="32" height="32" source="tiles/tile_35.svg"/></tile>
  <tile id="35"><image width="32" height="32" source="tiles/tile_36.svg"/></tile>
  <tile id="36"><image width="32" height="32" source="tiles/tile_37.svg"/></tile>
  <tile id="37"><image width="32" height="32" source="tiles/tile_38.svg"/></tile>
  <tile id="38"><image width="32" height="32" source="tiles/tile_39.svg"/></tile>
  <tile id="39"><image width="32" height="32" source="tiles/tile_40.svg"/></tile>
  <tile id="40"><image width="32" height="32" source="tiles/tile_41.svg"/></tile>
  <tile id="41"><image width="32" height="32" source="tiles/tile_42.svg"/></tile>
</tileset>
