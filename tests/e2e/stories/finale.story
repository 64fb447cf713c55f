# The last pages: the final ending with its bonus chapter, and a side story
# that opens only once it has been shared.
@novel 3782 title=终章之书 lead=1
@config dlcid=2
@role 1 林默 lead
@line 0 start=c1
@line 2 start=side1 share title=终章之书·番外 intro=守钟人的那一夜。 img=share/side.png

=== r1 第一卷 夜
== c1 钟室
钟室里很暗。 #start
钟声响了。 #bell
@ending all title=终 intro=完。 egg=egg1

== egg1 彩蛋 egg
一封没写完的信。 #letter

=== r2 番外 守钟人
== side1 守钟人的夜
那一夜，他没有睡。 #side
@ending all title=守钟人 intro=完。
