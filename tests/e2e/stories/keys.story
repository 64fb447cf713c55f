# Plain lines to read with the keys and the mouse: the system menu, the log,
# fast reading held and stopped at the first line never read.
@novel 3782 title=按键之书 lead=1
@role 1 林默 lead
@role 2 苏晚
@line 0 start=c1

=== r1 第一卷 夜
== c1 长夜
第一句。 #one
第二句。 #two
第三句。 #three
苏晚：第四句。 #four
第五句。 #five
第六句。 #six
第七句。 #seven
第八句。 #eight
第九句。 #nine
第十句。 #ten
第十一句。 #eleven
第十二句。 #twelve
第十三句。 #thirteen
第十四句。 #fourteen
第十五句。 #fifteen
第十六句。 #sixteen
第十七句。 #seventeen
第十八句。 #eighteen
第十九句。 #nineteen
第二十句。 #twenty
@ending all title=终 intro=完。
