cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += uint(min(int((b / (d | 1))), int(array[a & 3])));
  { precise uint t = ((-c) << (c & 31)); a = t; }
  [branch] if ((int(b) < int(id) ? c : b) < id) {
    { uint t = d; d = b; b = t; }
    { precise uint t = ((c / (id | 1)) / (array[d & 3] | 1)); a = t; }
  } else {
    [branch] if (min(uniforms[0].z, u) >= (int(v) < int(v) ? uniforms[2].z : u)) {
      [forcecase] switch (uniforms[uniforms[2].z & 3].w & 7) {
      case 1: {
        b += (-(~id));
        break;
      }
      case 2: {
        b ^= d;
        { uint t = a; a = b; b = t; }
        break;
      }
      case 3: {
        b ^= (firstbitlow((c + id)));
        break;
      }
      case 7: {
        d ^= max(uniforms[d & 3].w, (~u));
        break;
      }
      }
      [branch] if ((a ^ 3780266844u) >= v) {
        [branch] if (int(uint(min(int(c), int(255u)))) < int(c)) { { uint t = d; d = b; b = t; } discard; }
        b ^= id;
      }
      [branch] if (((uint(min(int(b), int(0u))) ^ (int(c) >= int(v) ? d : d)) & 1) == 0) {
        a += uniforms[2].z;
        array[(firstbithigh(b)) & 3] = uniforms[id & 3].w;
        b += id;
      }
      [forcecase] switch ((d ^ 2391523790u) & 7) {
      case 4:
      default: {
        a += c;
        d += (array[d & 3] - c);
        break;
      }
      case 3: {
        d ^= a;
        break;
      }
      }
    } else {
      b ^= min((d / (id | 1)), (int(uniforms[3].z) >= int(b) ? b : c));
      [branch] if (int((id / (id | 1))) < int((id / (b | 1)))) {
        u += (uint(min(int(v), int(5u))) | (u << (uniforms[3].z & 31)));
        b = id;
        c += (int(array[a & 3]) >= int((uniforms[2].z % (d | 2))) ? (firstbitlow(d)) : uint(int(a) >> (2147483648u & 31)));
      }
      [branch] if (((uniforms[3].z ^ (uniforms[0].z ^ 1475677760u)) & 1) == 0) {
        [branch] if (int((uniforms[0].z | v)) < int(uint(int(u) >> (v & 31)))) { discard; }
      } else {
        a += (uint(min(int(a), int(id))) ^ 16u);
      }
      [forcecase] switch ((int(c) < int(c) ? u : d) & 7) {
      default: {
        a ^= array[uint(max(int(c), int(b))) & 3];
        { precise uint t = v; b = t; }
        break;
      }
      case 0: {
        b ^= (firstbitlow(max(id, a)));
        u += uint(int(max(u, uniforms[1].z)) >> (16u & 31));
        break;
      }
      case 4:
      case 7:
      case 2: {
        c += (uniforms[a & 3].w & (d << (d & 31)));
        break;
      }
      case 3: {
        { precise uint t = (firstbithigh(id)); b += t; }
        { precise uint t = (int(max(id, 641u)) < int(max(u, id)) ? min(u, uniforms[0].z) : min(c, c)); b += t; }
        break;
      }
      }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((i0 / (2359947634u | 1))) >= int(uint(int(u) >> (3026364750u & 31)))) {
        { precise uint t = (b | 16777215u); c += t; }
      } else {
        { precise uint t = uniforms[(id ^ a) & 3].w; c += t; }
        { precise uint t = (uint(abs(int((i0 >> (d & 31)))))); b = t; }
      }
      { uint t = a; a = d; d = t; }
      [branch] if (((u / (b | 1)) & 3) != ((id * 3u) & 3)) { b ^= id; break; }
      [branch] if (int((a >> (65u & 31))) < int(array[uniforms[3].z & 3])) {
        { precise uint t = (((uint(max(int(v), int(id))) ^ (c & c)) & 1) == 0 ? (c / (a | 1)) : uint(int(asfloat(a)))); d = t; }
        v = uint(min(int((~i0)), int(3395578922u)));
        [branch] if (int((a + b)) < int((~u))) { { precise uint t = a; b += t; } continue; }
        [branch] if (int((u & 7u)) >= int(max(b, 4158477341u))) { continue; }
      }
    } }
    [branch] if (uniforms[3].z >= uint(min(int(v), int(5u)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(uint(min(int(c), int(id)))) < int(uniforms[a & 3].w)) { a = id; discard; }
  }
  [branch] if (int(uint(max(int(b), int(id)))) >= int(max(a, d))) { { precise uint t = d; b += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a ^= (v + max(u, id));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
