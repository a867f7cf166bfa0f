cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = (id - 5u);
  c ^= ((a | d) + 1317304430u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    v ^= v;
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (((uniforms[2].z ^ max(v, i0)) & 1) == 0) { break; }
    } }
    [branch] if ((id & 7) < 1) { a += ((countbits(c)) >> (a & 31)); continue; }
    [branch] if (u >= uniforms[i0 & 3].w) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (uint(max(int(c), int(id))) < d) { c += ((i1 - 241172477u) % ((d - a) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((u << (u & 31)) & 3) != ((i0 >> (u & 31)) & 3)) { { precise uint t = uniforms[(id - b) & 3].w; d += t; } continue; }
        b += ((b & c) % ((d ^ id) | 2));
      } }
      [forcecase] switch ((i0 / (uniforms[1].z | 1)) & 7) {
      case 1: {
        c = (d & 1u);
        break;
      }
      case 4: {
        array[((d & 3) != (b & 3) ? id : c) & 3] = (d >> (0u & 31));
        break;
      }
      default: {
        [branch] if ((u & 3) != (min(u, uniforms[3].z) & 3)) { break; }
        break;
      }
      case 2: {
        b += (id + uniforms[c & 3].w);
        break;
      }
      }
      [forcecase] switch ((uniforms[2].z - 3497426501u) & 7) {
      case 2: {
        c += ((id & 7) < 2 ? (-a) : (((c ^ id) & 1) == 0 ? b : v));
        v ^= ((((i0 >> (2u & 31)) ^ min(v, 16777215u)) & 1) == 0 ? uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, i0 & 7) + 0.5) / 8.0, 0).w)) : uniforms[3].z);
        break;
      }
      case 5: {
        c ^= (d % (3566320632u | 2));
        d += min((u << (a & 31)), 64u);
        break;
      }
      case 4:
      case 0:
      case 3: {
        array[v & 3] = uint(int(array[a & 3]) >> (2272203092u & 31));
        [branch] if (int((c < u ? c : id)) < int((-a))) { b = uint(min(int((((b ^ b) & 1) == 0 ? uniforms[2].z : id)), int((c * c)))); break; }
        break;
      }
      }
    }
  } }
  c = uint(max(int(b), int(16u)));
  [branch] if ((u & 3) != (array[c & 3] & 3)) {
    b = a;
    a = (int(uint(max(int(c), int(535903067u)))) < int(((id & 7) < 1 ? a : uniforms[3].z)) ? uniforms[id & 3].w : (a - a));
    [forcecase] switch ((id | a) & 7) {
    case 7: {
      d = ((firstbithigh(b)) * (d << (4294967280u & 31)));
      break;
    }
    case 2: {
      [branch] if (int(uint(min(int(b), int(id)))) >= int(array[a & 3])) { { uint t = d; d = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d = uint(max(int(id), int(uint(int(a) >> (v & 31)))));
      break;
    }
    case 1: {
      [branch] if ((id & 7) < 1) { { precise uint t = d; c += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default: {
      u ^= v;
      [branch] if (((texels.Load(int3(uniforms[2].z & 7, u & 7, 0)).z ^ uint(min(int(v), int(0u)))) & 1) == 0) {
        array[(v >> (a & 31)) & 3] = (uniforms[a & 3].w + a);
        a = b;
        { precise uint t = uint(int((firstbitlow(id))) >> (id & 31)); d = t; }
        b ^= uint(max(int((c >= id ? c : b)), int(4294967280u)));
      }
      break;
    }
    case 4: {
      { precise uint t = id; d += t; }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((a & a)) < int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
  } else {
    [branch] if (int((uniforms[1].z << (v & 31))) >= int(uint(max(int(v), int(848082226u))))) {
      { precise uint t = max((u << (a & 31)), max(id, b)); b = t; }
      b = uint(min(int(id), int((b >= c ? d : d))));
    } else {
      c = ((uint(abs(int(u)))) * 1500644046u);
      c += (~(a << (uniforms[1].z & 31)));
      array[(c - 4294967280u) & 3] = uint(max(int(uint(min(int(a), int(2726526916u)))), int(3805579216u)));
      d = uniforms[1].z;
    }
    { precise uint t = (float(c) > min(asfloat(v), asfloat(b)) ? d : 1988265983u); b += t; }
    [branch] if ((v & u) >= (firstbitlow(u))) {
      [forcecase] switch ((d % (v | 2)) & 7) {
      case 6: {
        v ^= (firstbitlow(v));
        a = a;
        break;
      }
      case 5: {
        { uint t = b; b = c; c = t; }
        break;
      }
      default: {
        d += d;
        break;
      }
      case 7: {
        u ^= uint(max(int(uint(max(int(u), int(v)))), int(uniforms[3].z)));
        break;
      }
      }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
