cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = ((v & u) & (uniforms[2].z / (5u | 1)));
  c = uint(min(int((b - 16777215u)), int(5u)));
  a ^= min((c + 1743988940u), (c | c));
  [branch] if (int((-c)) < int(id)) {
    [branch] if (int(b) < int((a - 556063972u))) { v ^= uniforms[(v >= v ? uniforms[3].z : u) & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u += v;
    b += d;
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((a + 3u)) >= int((id % (a | 2)))) { continue; }
      array[a & 3] = u;
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch (uniforms[i0 & 3].w & 7) {
      case 0:
      case 3: {
        u ^= max(min(u, uniforms[0].z), (u ^ 651557846u));
        break;
      }
      case 2: {
        u = ((u + 169364178u) * 1012882168u);
        break;
      }
      case 4:
      case 1: {
        u = (min(uniforms[2].z, uniforms[0].z) & 1561030586u);
        break;
      }
      default: {
        b += min(id, 3827816054u);
        d ^= max((firstbitlow(c)), d);
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v ^= v;
        [branch] if (min(uniforms[3].z, id) >= (d ^ a)) { discard; }
        [branch] if (((b ^ (a >> (a & 31))) & 1) == 0) { v += (i0 ^ (i1 ^ v)); continue; }
        u += ((i0 | i0) - 3682586799u);
      } }
      [branch] if (int(c) < int((b >> (2625969641u & 31)))) { a ^= (uint(max(int(uniforms[3].z), int(uniforms[2].z))) | min(id, a)); continue; }
      [branch] if (int((d ^ uniforms[1].z)) < int((countbits(a)))) {
        v = uniforms[uniforms[2].z & 3].w;
        a = (a ^ min(b, a));
      } else {
        a = d;
        b += ((int(b) < int(d) ? a : uniforms[3].z) - (id % (a | 2)));
        [branch] if (int(array[id & 3]) < int(min(b, 685367719u))) { discard; }
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      u += (reversebits((uniforms[1].z >> (1962978076u & 31))));
      [branch] if (int((reversebits(id))) < int((id ^ a))) { break; }
      [forcecase] switch (a & 7) {
      default: {
        array[(id & 1529176005u) & 3] = ((d < a ? id : d) * 1659883837u);
        break;
      }
      case 4: {
        v = (-v);
        break;
      }
      case 1: {
        v = v;
        break;
      }
      case 6: {
        c += ((c - d) >> (uint(max(int(a), int(c))) & 31));
        break;
      }
      }
      u += max(uniforms[3].z, uint(max(int(u), int(u))));
    } }
    [branch] if ((u & 3) != ((reversebits(u)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch (min(uniforms[0].z, uniforms[2].z) & 7) {
    case 4: {
      v += ((int(uniforms[1].z) < int(uniforms[1].z) ? v : uniforms[1].z) + (uniforms[1].z << (u & 31)));
      break;
    }
    case 0:
    case 5: {
      [branch] if ((uniforms[0].z << (uniforms[2].z & 31)) < v) {
        c ^= uint(min(int((id >> (425044971u & 31))), int((d | d))));
        v += uniforms[2].z;
        d ^= a;
      }
      c += (a - (firstbitlow(c)));
      break;
    }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
